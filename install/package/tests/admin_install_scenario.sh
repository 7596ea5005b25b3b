#!/usr/bin/env bash
# The administrator's day, inside private mount, network and PID namespaces (run by
# admin_install_test.sh): the root's stock cupsd, a loopback LPD server, the package.
# Usage: admin_install_scenario.sh ROOT WORK_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../tools/user-queue.sh"
root=$1 work=$2
received=$work/received
printer=Office_Printer  # drvplacer's queue name for "Office Printer"
earlier="ipp://printhost.example/ipp/print"

fail() {
  echo "FAIL: $*" >&2
  echo "--- cupsd's error_log:" >&2
  tail -n 40 "$root/var/log/cups/error_log" >&2 2>/dev/null || true
  exit 1
}
step() { printf '  %s\n' "$*"; }
in_root() { chroot "$root" "$@"; }
# Runs a command in the root as a user with a login's environment.
as_user() {
  local user=$1
  shift
  chroot --userspec="$user:$user" "$root" env -i HOME="/home/$user" USER="$user" LOGNAME="$user" \
    PATH=/usr/bin:/bin XDG_RUNTIME_DIR="/run/user/$(in_root id -u "$user")" "$@"
}
# The namespace's own processes: /proc is that of the new PID namespace.
pid_of() {
  local entry
  for entry in /proc/[0-9]*; do
    [[ $(cat "$entry/comm" 2>/dev/null) == "$1" ]] && echo "${entry#/proc/}" && return 0
  done
  return 1
}
wait_for() {
  local what=$1 i
  shift
  for ((i = 0; i < 300; i++)); do
    "$@" && return 0
    sleep 0.2
  done
  fail "$what"
}

# The machine: its file systems, loopback, the stock scheduler, two users who logged in.
ip link set lo up
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=0755 tmpfs "$root/run"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
rm -rf "$received"
mkdir -p "$root/run/cups" "$received"
for user in alice bob; do
  in_root useradd -m -s /bin/sh "$user"
  install -d -m 0700 -o "$(in_root id -u "$user")" -g "$(in_root id -g "$user")" "$root/run/user/$(in_root id -u "$user")"
done
in_root /usr/sbin/cupsd
wait_for "the root's cupsd did not start" test -S "$root/run/cups/cups.sock"
in_root lpadmin -p hall -E -v "$earlier"  # a printer the wizard will bind

python3 "$work/lpd_receiver.py" 515 "$received" &

step "apt-get install ./pellanor.deb"
cp "$work/pellanor.deb" "$root/tmp/pellanor.deb"
in_root apt-get install -y /tmp/pellanor.deb >"$work/install.log" 2>&1 || fail "the package did not install: $(tail -5 "$work/install.log")"
# The root forbids its packages to touch services (policy-rc.d): the scheduler is told here.
kill -HUP "$(pid_of cupsd)"
wait_for "cupsd did not come back after reading its configuration" sh -c "chroot '$root' lpstat -r >/dev/null 2>&1"
grep -q '^<Policy pellanor>' "$root/etc/cups/cupsd.conf" || fail "no policy pellanor in cupsd.conf"
[[ -x $root/usr/lib/cups/backend/pellanor ]] || fail "the backend is not in CUPS's backend folder"
in_root getcap /usr/lib/pellanor/jobwarden | grep -q cap_net_bind_service || fail "jobwarden has no capability"
for f in pushjob deskpane pellanor-reg pellanor-history; do
  in_root test -x "/usr/bin/$f" || fail "$f is not on the PATH"
done
in_root man -w hookport >/dev/null 2>&1 || [[ -f $root/usr/share/man/man8/hookport.8 ]] || fail "no man page for hookport"

step "drvplacer -AP \"Office Printer\"; alice and bob map it to a queue of theirs"
in_root /usr/lib/pellanor/drvplacer -AP "Office Printer" || fail "drvplacer -AP failed"
in_root lpstat -v "$printer" | grep -q "pellanor:/Pella" || fail "the printer is not on our port"
for user in alice bob; do
  user_queue_script 'HKEY_CURRENT_USER\Software\Corvane\Pellanor' "Office Printer" 515 "$user-queue" |
    as_user "$user" pellanor-reg import - >/dev/null || fail "$user's queue could not be imported"
done

# Prints a document as a user, with lp's options; the CUPS job id.
print_as() {
  local user=$1 file=$2
  shift 2
  local out
  out=$(as_user "$user" lp -d "$printer" "$@" "$file") || fail "lp as $user failed: $out"
  sed -n "s/.*$printer-\([0-9]*\).*/\1/p" <<<"$out"
}
# Waits until the LPD server holds a data file equal to the document in that user's queue,
# sent by that user, to be printed that many times (1 unless told); removes what it received.
expect_delivered() {
  local user=$1 document=$2 copies=${3:-1}
  local folder=$received/$user-queue
  wait_for "$user's document did not reach the LPD server in $user-queue" \
    sh -c "ls '$folder'/df* >/dev/null 2>&1 && ls '$folder'/cf* >/dev/null 2>&1"
  cmp -s "$folder"/df* "$document" || fail "$user's document arrived changed"
  grep -qx "P$user" "$folder"/cf* || fail "$user's control file names another user: $(cat "$folder"/cf*)"
  [[ $(grep -c '^l' "$folder"/cf*) == "$copies" ]] || fail "$user's control file does not print $copies copies: $(cat "$folder"/cf*)"
  rm -rf "$folder"
}

step "alice and bob print at once, each into their own queue"
for user in alice bob; do
  head -c 300000 /dev/urandom >"$root/tmp/$user.bin"
  chmod 644 "$root/tmp/$user.bin"
  print_as "$user" "/tmp/$user.bin" -o raw >/dev/null
done
for user in alice bob; do expect_delivered "$user" "$root/tmp/$user.bin"; done

step "alice can neither change, disable nor cancel anything of bob's"
held=$(print_as bob /tmp/bob.bin -o raw -H hold)
[[ -n $held ]] || fail "bob's held job has no id"
refused() {
  if as_user alice "$@" </dev/null >/dev/null 2>&1; then fail "alice may: $*"; fi
}
refused lpadmin -p "$printer" -v "file:/tmp/alice-gets-everything"
refused lpadmin -p "$printer" -o printer-op-policy=default
refused cupsdisable "$printer"
refused cupsreject "$printer"
refused cancel "$printer-$held"
refused cancel -U bob "$printer-$held"
refused lp -i "$printer-$held" -H resume
in_root lpstat -v "$printer" | grep -q "pellanor:/Pella" || fail "the printer's device changed"
in_root lpstat -p "$printer" | grep -q "enabled" || fail "the printer was disabled"
as_user bob lp -i "$printer-$held" -H resume >/dev/null || fail "bob cannot release his own job"
expect_delivered bob "$root/tmp/bob.bin"

step "a printer bound by the printer wizard's URI prints"
in_root lpadmin -p hall -v "pellanor:/Pella?was=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$earlier")" \
  -o printer-op-policy=pellanor -D "Hall Printer" || fail "binding hall failed"
as_user alice pellanor-reg set 'HKCU\Software\Corvane\Pellanor\Printer Map' "Hall Printer" REG_DWORD 1 >/dev/null ||
  fail "alice cannot map the hall printer"
out=$(as_user alice lp -d hall -o raw /tmp/alice.bin) || fail "lp to hall failed: $out"
expect_delivered alice "$root/tmp/alice.bin"

step "installing the package again upgrades it in place; the new one prints two copies"
before=$(in_root lpstat -v)
in_root apt-get install -y --reinstall /tmp/pellanor.deb >"$work/reinstall.log" 2>&1 ||
  fail "installing again failed: $(tail -5 "$work/reinstall.log")"
[[ $(in_root lpstat -v) == "$before" ]] || fail "the printers changed: $(in_root lpstat -v)"
cmp -s "$root/usr/lib/cups/backend/pellanor" "$root/usr/lib/pellanor/pellanor" || fail "the backend was not replaced"
in_root getcap /usr/lib/pellanor/jobwarden | grep -q cap_net_bind_service || fail "jobwarden lost its capability"
print_as alice /tmp/alice.bin -o raw -n 2 >/dev/null
expect_delivered alice "$root/tmp/alice.bin" 2

step "apt-get remove gives the bound printer its earlier device back"
in_root apt-get remove -y pellanor >"$work/remove.log" 2>&1 || fail "removal failed: $(tail -5 "$work/remove.log")"
in_root lpstat -v hall | grep -qF "$earlier" || fail "hall did not get its device back: $(in_root lpstat -v)"
[[ ! -e $root/usr/lib/cups/backend/pellanor ]] || fail "the backend stayed"
[[ ! -e $root/usr/lib/pellanor/hookport ]] || fail "the programs stayed"

step "apt-get purge leaves nothing of ours but the users' own files"
in_root apt-get purge -y pellanor >"$work/purge.log" 2>&1 || fail "purging failed: $(tail -5 "$work/purge.log")"
for path in /usr/lib/pellanor /var/lib/pellanor /usr/lib/cups/backend/pellanor /usr/bin/pushjob; do
  [[ ! -e $root$path && ! -L $root$path ]] || fail "$path stayed"
done
! grep -q pellanor "$root/etc/cups/cupsd.conf" || fail "cupsd.conf still names pellanor"
for user in alice bob; do
  [[ -f $root/home/$user/.local/state/pellanor/user.hive ]] || fail "$user's own hive was removed"
done
echo "  all done"
