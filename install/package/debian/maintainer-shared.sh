# Shared by the maintainer scripts (put into each when the package is built): the policy of
# printers on our port in cupsd.conf, the scheduler, which is told to read it again and waited
# for, and the programs of ours that run a replaced or removed file.
conf=${PELLANOR_CUPSD_CONF:-/etc/cups/cupsd.conf}
cups_folder=$(dirname "$conf")

# The policy as this version writes it (its comment lines before <Policy pellanor>).
policy_text() {
  cat <<'PELLANOR_POLICY_END'
@PELLANOR_POLICY_TEXT@
PELLANOR_POLICY_END
}

# Writes FILE anew on standard output: every <Policy pellanor> block goes (cupsd compares
# policy names ignoring case), with the comment lines right before it that are ours (those of
# OURS_FILE, or a run of them that begins by naming Pellanor, as every version's does) and
# the marker lines of older versions wherever they are; the lines of BLOCK_FILE (empty: none) take the
# place of the first block, or follow the file's last line when there was none. Every other
# byte stays, a last line without a line end included. Exit code 2, with nothing written, when
# a block has no </Policy>: its end is not known, and no line of the administrator's may go.
# (Two blanks after awk's "function": lintian takes "function name(" for the shell's.)
edit_policy_block() {
  local last_open=0
  [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" != 0a ] && last_open=1
  awk -v block_file="$2" -v ours_file="$3" -v last_open="$last_open" '
    # A line as cupsd reads it: a "#" begins a comment wherever it stands, blanks around the
    # rest do not count, nor do blanks between the value of a "<Name value>" line and its ">"
    # ("</Policy >" has none: cupsd does not take it for the end); names in any case.
    function  directive(s) {
      s = tolower(s); sub(/#.*/, "", s); sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s)
      if (s ~ /^<[^ \t]+[ \t]+[^ \t>]/) sub(/[ \t]+>$/, ">", s)
      return s
    }
    function  out(s, original) { if (have_last) printf "%s\n", last; last = s; have_last = 1; last_original = original }
    function  emit_block(   line) {
      while ((getline line < block_file) > 0) out(line, 0)
      close(block_file)
      placed = 1
    }
    function  flush_held(   i) { for (i = 1; i <= held; i++) out(held_line[i], held_nr[i]); held = 0 }
    function  drop_ours_held(   i, all) {
      all = held_line[1] ~ /Pellanor/
      for (i = 1; i <= held; i++) if (!all && !(held_line[i] in ours)) out(held_line[i], held_nr[i])
      held = 0
    }
    BEGIN {
      while ((getline line < ours_file) > 0) if (line ~ /^#/) ours[line] = 1
      close(ours_file)
    }
    {
      if (inside) {
        if (directive($0) == "</policy>") inside = 0
        else if (directive($0) ~ /^<policy[ \t>]/) exit 2
        next
      }
      if ($0 ~ /^# (BEGIN|END) pellanor policy/) next
      if ($0 ~ /^#/) { held_line[++held] = $0; held_nr[held] = NR; next }
      if (directive($0) ~ /^<policy[ \t]+pellanor>$/) {
        drop_ours_held()
        inside = 1
        if (!placed) emit_block()
        next
      }
      flush_held()
      out($0, NR)
    }
    END {
      if (inside) exit 2
      flush_held()
      if (!placed) emit_block()
      # The administrator'"'"'s last line keeps its missing line end.
      if (have_last) printf((last_open && last_original == NR) ? "%s" : "%s\n", last)
    }
  ' "$1"
}

# What cupsd.conf names: a link is followed to its file, which is written in place of the link.
policy_conf_file() {
  readlink -f "$conf"
}

# Puts the lines of BLOCK_FILE (an empty file: none) in place of our policy in cupsd.conf. The
# file is replaced at once, its owner and mode kept, and only when it changes: exit code 0 when
# it changed, 1 when it stayed as it was, 2 when it cannot be edited (said on stderr).
rewrite_policy_block() {
  local file ours tmp status
  file=$(policy_conf_file) || return 2
  [ -f "$file" ] || return 1
  ours=$(mktemp) || return 2
  policy_text >"$ours"
  tmp=$(mktemp "$file.pellanor.XXXXXX") || { rm -f "$ours"; return 2; }
  status=0
  edit_policy_block "$file" "$1" "$ours" >"$tmp" || status=$?
  rm -f "$ours"
  if [ "$status" -ne 0 ]; then
    rm -f "$tmp"
    echo "pellanor: $file has a <Policy pellanor> without </Policy>: it is left as it is; mend it and run \"dpkg-reconfigure pellanor\"" >&2
    return 2
  fi
  if cmp -s "$tmp" "$file"; then
    rm -f "$tmp"
    return 1
  fi
  chmod --reference="$file" "$tmp"
  chown --reference="$file" "$tmp"
  mv "$tmp" "$file"
  return 0
}

# The scheduler answers requests (a scheduler that is reloading does not, for a while).
scheduler_answers() {
  LC_ALL=C lpstat -r 2>/dev/null | grep -qx "scheduler is running"
}

# The process of that /proc entry sees the same root folder as these scripts: in a chroot,
# the machine's own processes (its scheduler, its users' task managers) are none of ours.
shares_our_root() {
  [ "$1/root" -ef / ]
}

# A cupsd process of this root (of this PID namespace) runs.
scheduler_runs() {
  local entry
  for entry in /proc/[0-9]*; do
    [ "$(cat "$entry/comm" 2>/dev/null)" = cupsd ] && shares_our_root "$entry" && return 0
  done
  return 1
}

# Waits until the scheduler answers, at most PELLANOR_SCHEDULER_WAIT seconds (default 30);
# exit code 1 when it does not.
wait_for_scheduler() {
  local tries
  tries=${PELLANOR_SCHEDULER_WAIT:-30}
  while ! scheduler_answers; do
    [ "$tries" -gt 0 ] || return 1
    tries=$((tries - 1))
    sleep 1
  done
  return 0
}

# The scheduler reads its configuration again, through the init system (which may forbid it:
# policy-rc.d); a stopped scheduler is left stopped.
reload_scheduler() {
  if [ -d /run/systemd/system ]; then
    deb-systemd-invoke try-reload-or-restart cups.service >/dev/null 2>&1 || true
  elif [ -x /etc/init.d/cups ]; then
    invoke-rc.d cups force-reload >/dev/null 2>&1 || true
  fi
}

# Every printer and class whose policy is ours gets the scheduler's default policy: without
# our block cupsd would not know it ("Bad policy") and would refuse it. A running scheduler is
# asked; a stopped one's files are changed, as it reads them when it starts.
reset_printer_policies() {
  local list names name tmp
  for list in "$cups_folder/printers.conf" "$cups_folder/classes.conf"; do
    [ -f "$list" ] || continue
    names=$(awk '/^<(Default)?(Printer|Class) / { name = $2; sub(/>$/, "", name) }
                 tolower($1) == "oppolicy" && tolower($2) == "pellanor" { print name }' "$list")
    [ -n "$names" ] || continue
    # A scheduler of this root that runs is waited for; none is not.
    if scheduler_answers || { scheduler_runs && wait_for_scheduler; }; then
      for name in $names; do
        lpadmin -p "$name" -o printer-op-policy=default 2>/dev/null ||
          echo "pellanor: the printer $name keeps the policy pellanor" >&2
      done
    elif ! scheduler_runs; then
      tmp=$(mktemp "$list.pellanor.XXXXXX") || continue
      awk 'tolower($1) == "oppolicy" && tolower($2) == "pellanor" { print "OpPolicy default"; next } { print }' \
        "$list" >"$tmp"
      chmod --reference="$list" "$tmp"
      chown --reference="$list" "$tmp"
      mv "$tmp" "$list"
    else
      echo "pellanor: the scheduler does not answer: printers of $list keep the policy pellanor" >&2
    fi
  done
}

# Processes of ours (of this root) that run a file an upgrade replaced or a removal took end in
# order (SIGTERM: a task manager leaves its jobs pending, and the next job starts the installed
# program), and so does a task manager that started without its capability (between the
# unpacking of its file and the postinst's setcap): its every LPD job would fail.
end_stale_programs() {
  local entry exe caps
  for entry in /proc/[0-9]*; do
    exe=$(readlink "$entry/exe" 2>/dev/null) || continue
    case "$exe" in
      "$dir/jobwarden (deleted)" | "$dir/subspool (deleted)" | "$dir/msgrelay (deleted)") ;;
      "$dir/jobwarden")
        caps=$(sed -n 's/^CapPrm:[[:space:]]*//p' "$entry/status" 2>/dev/null)
        [ -n "$caps" ] && [ $((0x$caps & 0x400)) -eq 0 ] || continue
        ;;
      *) continue ;;
    esac
    shares_our_root "$entry" || continue
    kill -TERM "${entry#/proc/}" 2>/dev/null || true
  done
}

# The users' runtime folders in /tmp ("pellanor-UID-" and 16 hexadecimal digits, each its
# user's): what the programs kept there goes with the package. Anything else of that name (a
# link, a file, a folder of another owner) is left alone.
remove_runtime_folders() {
  local folder name uid
  for folder in /tmp/pellanor-*; do
    name=${folder#/tmp/}
    printf '%s\n' "$name" | grep -Eqx 'pellanor-[0-9]+-[0-9a-f]{16}' || continue
    [ -d "$folder" ] && [ ! -L "$folder" ] || continue
    uid=${name#pellanor-}
    uid=${uid%%-*}
    [ "$(stat -c %u "$folder")" = "$uid" ] || continue
    rm -rf "$folder"
  done
}
