#!/usr/bin/env bash
# The administrator's day, inside private mount, network and PID namespaces (run by
# admin_install_test.sh): the root's stock cupsd, a loopback LPD server, the packages.
# The machine is SysV-like first (policy-rc.d lets invoke-rc.d run /etc/init.d/cups), then
# systemd-like: /run/systemd/system exists, so the maintainer scripts choose
# deb-systemd-invoke, and a systemctl in /usr/local/sbin stands in for systemd's (a reload is
# cupsd's SIGHUP, as cups.service's ExecReload). Every call of either is logged.
# Usage: admin_install_scenario.sh ROOT WORK_FOLDER
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
source "$(dirname "$0")/../../../tools/user-queue.sh"
root=$1 work=$2
received=$work/received
calls=$work/service-calls.log
printer=Office_Printer  # drvplacer's queue name for "Office Printer"
earlier="ipp://printhost.example/ipp/print"

fail() {
  echo "FAIL: $*" >&2
  echo "--- cupsd's error_log:" >&2
  tail -n 40 "$root/var/log/cups/error_log" >&2 2>/dev/null || true
  exit 1
}
step() { printf '  %s\n' "$*"; }
in_root() { chroot "$root" env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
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

# The machine: its file systems, loopback, the stock scheduler started by its init script, two
# users who logged in.
ip link set lo up
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=0755 tmpfs "$root/run"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
rm -rf "$received"
: >"$calls"
mkdir -p "$root/run/cups" "$received"
printf '#!/bin/sh\necho "policy-rc.d $*" >>%s\nexit 0\n' "$calls" >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mkdir -p "$root$work" && mount --bind "$work" "$root$work"  # the log, from inside the root
for user in alice bob; do
  in_root useradd -m -s /bin/sh "$user"
  install -d -m 0700 -o "$(in_root id -u "$user")" -g "$(in_root id -g "$user")" "$root/run/user/$(in_root id -u "$user")"
done
scheduler_answers() { chroot "$root" env LC_ALL=C lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }
start_cups() {
  in_root /etc/init.d/cups start >/dev/null 2>&1 || fail "the init script did not start cupsd"
  wait_for "cupsd did not start" scheduler_answers
}
stop_cups() {
  in_root /etc/init.d/cups stop >/dev/null 2>&1 || true
  wait_for "cupsd did not stop" eval '! pid_of cupsd >/dev/null'
}
start_cups
in_root lpadmin -p hall -E -v "$earlier"  # a printer the wizard will bind

python3 "$work/lpd_receiver.py" 515 "$received" &

# Processes of ours that run a file no longer there (seen from outside the root, their
# programs' paths begin with it).
stale_programs() {
  local entry
  for entry in /proc/[0-9]*; do
    [[ $(readlink "$entry/exe" 2>/dev/null) == "$root"/usr/lib/pellanor/*" (deleted)" ]] && echo "${entry#/proc/}"
  done
  return 0
}
# The capability of each running task manager (there must be one).
task_manager_capable() {
  local entry found=1
  for entry in /proc/[0-9]*; do
    [[ $(readlink "$entry/exe" 2>/dev/null) == "$root"/usr/lib/pellanor/jobwarden* ]] || continue
    found=0
    local caps
    caps=$(sed -n 's/^CapPrm:[[:space:]]*//p' "$entry/status")
    (((0x$caps & 0x400) != 0)) || return 1
  done
  return $found
}
install_packages() {
  local log=$1
  shift
  in_root apt-get install -y "$@" >"$work/$log" 2>&1 || fail "apt-get install $* failed: $(tail -5 "$work/$log")"
}
for deb in "$work"/*.deb; do cp "$deb" "$root/tmp/"; done
arch=$(dpkg --print-architecture)
debs() { echo "/tmp/pellanor_$1_$arch.deb" "/tmp/pellanor-desktop_$1_$arch.deb"; }

step "apt-get install ./pellanor_*.deb ./pellanor-desktop_*.deb (SysV-like: invoke-rc.d reloads cupsd)"
install_packages install.log $(debs 1)
grep -q "cups force-reload" "$calls" || fail "the scheduler was not reloaded through invoke-rc.d: $(cat "$calls")"
wait_for "cupsd did not come back after reading its configuration" scheduler_answers
[[ $(grep -ci '^<Policy pellanor>' "$root/etc/cups/cupsd.conf") == 1 ]] || fail "no single policy pellanor in cupsd.conf"
[[ $(stat -c '%U %a' "$root/usr/lib/cups/backend/pellanor") == "root 700" ]] || fail "the backend is not root's with mode 0700"
in_root dpkg -S /usr/lib/cups/backend/pellanor >/dev/null || fail "the backend is no file of the package"
in_root getcap /usr/lib/pellanor/jobwarden | grep -q cap_net_bind_service || fail "jobwarden has no capability"
[[ $(stat -c '%U %a' "$root/var/spool/pellanor") == "root 1733" ]] || fail "no spool folder /var/spool/pellanor (root, 1733)"
for folder in /var/spool/pellanor /var/lib/pellanor; do
  in_root dpkg -S "$folder" >/dev/null || fail "$folder is no folder of the package"
done
description=$(in_root dpkg-query -W -f='${Description}' pellanor-desktop)
grep -q 'the window "Pellanor Status", the printer' <<<"$description" || fail "the desktop package's description reads: $description"
for f in pushjob deskpane pellanor-reg pellanor-history; do
  in_root test -x "/usr/bin/$f" || fail "$f is not on the PATH"
done
[[ -f $root/usr/share/man/man8/hookport.8.gz ]] || fail "no man page for hookport"
[[ -f $root/usr/share/doc/pellanor/lpd-queue.reg ]] || fail "the example queue is not shipped"
[[ -f $root/usr/share/applications/pellanor.desktop && -f $root/etc/xdg/autostart/pellanor.desktop ]] ||
  fail "the desktop package has no menu or autostart entry"
out=$(as_user alice deskpane 2>&1) && fail "deskpane ran without a display"
[[ $out == "deskpane: no display"* ]] || fail "deskpane without a display says: $out"

step "drvplacer -AP \"Office Printer\"; alice and bob map it to a queue of theirs"
out=$(in_root /usr/lib/pellanor/drvplacer -AP "Office Printer") || fail "drvplacer -AP failed: $out"
[[ $out == *"is the CUPS printer $printer."* ]] || fail "drvplacer does not say what it made: $out"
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
ls "$root/var/spool/pellanor" >/dev/null || fail "the spool folder is gone"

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

step "a printer bound as the printer wizard binds it (device and policy at once) prints"
encoded=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$earlier")
in_root lpadmin -p hall -v "pellanor:/Pella?was=$encoded&policy=default" -o printer-op-policy=pellanor \
  -D "Hall Printer" || fail "binding hall failed"
as_user alice pellanor-reg set 'HKCU\Software\Corvane\Pellanor\Printer Map' "Hall Printer" REG_DWORD 1 >/dev/null ||
  fail "alice cannot map the hall printer"
out=$(as_user alice lp -d hall -o raw /tmp/alice.bin) || fail "lp to hall failed: $out"
expect_delivered alice "$root/tmp/alice.bin"

# A task manager kept running by a job whose server refuses every connection (queue 2: port 9
# of a host of its own, so that the LPD server's host is not held back with it).
keep_task_manager_busy() {
  as_user alice pellanor-reg import - >/dev/null <<'QUEUE' || fail "alice's second queue could not be imported"
REGEDIT4

[HKEY_CURRENT_USER\Software\Corvane\Pellanor\Hosts\00000002]
@="Nobody"
"Address"="127.0.0.2"
"Timeout"=dword:0000001e

[HKEY_CURRENT_USER\Software\Corvane\Pellanor\Destinations\00000002]
@="Nobody listens"
"Host"=dword:00000002
"Protocol"=dword:00000001
"Port"=dword:00000009
"IsDynamic"=dword:00000000
"NameValuePairs"="LPDAN_queue_name=nobody;LPDAN_print_format=preformatted"

[HKEY_CURRENT_USER\Software\Corvane\Pellanor\Queues\00000002]
@="Waiting"
"CopyCount"=dword:00000001
"DestinationType"=dword:00000000
"PrintOptions"=dword:00000000
"Schedule"=dword:00000000
"CurrentDestination"=dword:00000000
"IsDynamic"=dword:00000000
"Protocol"=dword:00000001
"Transformations"=""
"NameValuePairs"=""
"Destinations"="00000002"
QUEUE
  as_user alice sh -c 'cd /tmp && pushjob Waiting alice.bin' >/dev/null || fail "pushjob to the waiting queue failed"
  wait_for "no task manager runs for alice's waiting job" eval 'pid_of jobwarden >/dev/null'
}

# Upgrades to the package of that version; the task manager that ran the replaced program has
# ended, and a document printed now is delivered by a new one that holds its capability.
upgrade_to() {
  local version=$1 log=$2
  keep_task_manager_busy
  local old
  old=$(pid_of jobwarden)
  install_packages "$log" $(debs "$version")
  in_root dpkg-query -W -f='${Version}' pellanor | grep -qx "$version" || fail "pellanor $version is not installed"
  in_root dpkg --audit | grep . && fail "a package is left half-done: $(in_root dpkg --audit)"
  cmp -s "$root/usr/lib/cups/backend/pellanor" "$root/usr/lib/pellanor/pellanor" || fail "the backend is not the new one"
  [[ $(stat -c '%U %a' "$root/var/spool/pellanor") == "root 1733" ]] || fail "the spool folder lost its mode"
  in_root getcap /usr/lib/pellanor/jobwarden | grep -q cap_net_bind_service || fail "jobwarden lost its capability"
  wait_for "the task manager of the older program did not end" sh -c "! test -e /proc/$old"
  [[ -z $(stale_programs) ]] || fail "processes run removed files: $(stale_programs)"
}

step "an upgrade with a changed policy: cupsd reloads (invoke-rc.d) while the port is set up again"
: >"$calls"
upgrade_to 2 upgrade2.log
grep -q "cups force-reload" "$calls" || fail "the changed policy was not reloaded: $(cat "$calls")"
grep -q '# changed in 2' "$root/etc/cups/cupsd.conf" || fail "cupsd.conf does not hold the new policy"
[[ $(grep -ci '^<Policy pellanor>' "$root/etc/cups/cupsd.conf") == 1 ]] || fail "cupsd.conf holds the policy twice"
wait_for "cupsd does not answer after the upgrade" scheduler_answers
print_as alice /tmp/alice.bin -o raw -n 2 >/dev/null
expect_delivered alice "$root/tmp/alice.bin" 2
task_manager_capable || fail "the new task manager has no capability"

step "an upgrade with cupsd stopped completes; once cupsd runs again, printing works"
stop_cups
upgrade_to 3 upgrade3.log
start_cups
print_as alice /tmp/alice.bin -o raw >/dev/null
expect_delivered alice "$root/tmp/alice.bin"
task_manager_capable || fail "the new task manager has no capability"

step "systemd-like: cupsctl rewrites cupsd.conf, configuring again finds the policy, reloads through deb-systemd-invoke only on a change"
# The task manager that retries the waiting job ends here (as at an upgrade), so that the job
# printed below starts a new one.
if task_manager=$(pid_of jobwarden); then
  kill -TERM "$task_manager"
  wait_for "the task manager did not end on SIGTERM" eval "! test -e /proc/$task_manager"
fi
mkdir -p "$root/run/systemd/system"
cat >"$root/usr/local/sbin/systemctl" <<STUB
#!/bin/sh
# systemd's stand-in: a reload of cups is its ExecReload, SIGHUP.
echo "systemctl \$*" >>$calls
case "\$*" in
  *try-reload-or-restart*cups.service*)
    for entry in /proc/[0-9]*; do
      [ "\$(cat \$entry/comm 2>/dev/null)" = cupsd ] && kill -HUP "\${entry#/proc/}"
    done ;;
esac
exit 0
STUB
chmod 755 "$root/usr/local/sbin/systemctl"
in_root cupsctl --no-share-printers || fail "cupsctl failed"
wait_for "cupsd did not come back after cupsctl" scheduler_answers
: >"$calls"
in_root dpkg-reconfigure pellanor >"$work/reconfigure.log" 2>&1 || fail "configuring again failed: $(tail -5 "$work/reconfigure.log")"
[[ $(grep -ci '^<Policy pellanor>' "$root/etc/cups/cupsd.conf") == 1 ]] || fail "the policy is twice in cupsd.conf"
grep -q "systemctl try-reload-or-restart cups.service" "$calls" || fail "no reload through deb-systemd-invoke: $(cat "$calls")"
grep -q "invoke-rc.d\|force-reload" "$calls" && fail "invoke-rc.d was used on a systemd machine"
wait_for "cupsd does not answer after the reload" scheduler_answers
: >"$calls"
in_root dpkg-reconfigure pellanor >"$work/reconfigure2.log" 2>&1 || fail "configuring a third time failed"
grep -q "reload" "$calls" && fail "the scheduler was reloaded without a change of the policy: $(cat "$calls")"
print_as alice /tmp/alice.bin -o raw >/dev/null
expect_delivered alice "$root/tmp/alice.bin"
rm -rf "$root/run/systemd"

# The number of <Policy pellanor> lines in cupsd.conf, in every form cupsd reads.
policy_blocks() { grep -Eci '^[[:space:]]*<Policy[[:space:]]+pellanor[[:space:]]*>' "$root/etc/cups/cupsd.conf" || true; }
step "the policy block in the forms cupsd reads (a blank before >, a comment after) is found, not doubled"
for form in '<Policy pellanor >' '<Policy pellanor> # note'; do
  sed -i "s/^<Policy pellanor>\$/$form/" "$root/etc/cups/cupsd.conf"
  in_root dpkg-reconfigure pellanor >"$work/reconfigure-form.log" 2>&1 || fail "configuring with \"$form\" failed"
  [[ $(policy_blocks) == 1 ]] || fail "with \"$form\", cupsd.conf holds $(policy_blocks) policy blocks"
  in_root cupsd -t 2>&1 | grep -q "Duplicate" && fail "cupsd -t: $(in_root cupsd -t 2>&1)"
done
wait_for "cupsd does not answer after the reload" scheduler_answers

step "a chroot beside the machine's own cupsd and task manager: configuring takes seconds and ends neither"
# Outside the root (their root folder is /): a process named cupsd, and one that runs the
# root's task manager file, which is then replaced (what the scripts end inside their root).
stop_cups
cp /bin/sleep "$work/cupsd"
"$work/cupsd" 600 &
outside_cupsd=$!
task_manager_file=$root/usr/lib/pellanor/jobwarden
mv "$task_manager_file" "$work/jobwarden.installed"
cp /bin/sleep "$task_manager_file"
"$task_manager_file" 600 &
outside_task_manager=$!
wait_for "the outside task manager did not start" sh -c "readlink /proc/$outside_task_manager/exe | grep -q jobwarden"
rm "$task_manager_file"
mv "$work/jobwarden.installed" "$task_manager_file"
started=$SECONDS
in_root dpkg-reconfigure pellanor >"$work/reconfigure-chroot.log" 2>&1 || fail "configuring failed: $(tail -5 "$work/reconfigure-chroot.log")"
((SECONDS - started < 20)) || fail "configuring took $((SECONDS - started)) s: $(cat "$work/reconfigure-chroot.log")"
grep -q "does not answer" "$work/reconfigure-chroot.log" && fail "configuring waited for the outside cupsd: $(cat "$work/reconfigure-chroot.log")"
[[ -e /proc/$outside_cupsd && -e /proc/$outside_task_manager ]] || fail "configuring ended a process outside its root"
kill "$outside_cupsd" "$outside_task_manager"
wait "$outside_cupsd" "$outside_task_manager" 2>/dev/null || true
start_cups

step "apt-get remove gives the bound printer its earlier device back and stops the others"
keep_task_manager_busy
in_root apt-get remove -y pellanor pellanor-desktop >"$work/remove.log" 2>&1 || fail "removal failed: $(tail -5 "$work/remove.log")"
in_root lpstat -v hall | grep -qF "$earlier" || fail "hall did not get its device back: $(in_root lpstat -v)"
in_root lpstat -p "$printer" | grep -q disabled || fail "the printer on the port was not stopped"
[[ ! -e $root/usr/lib/cups/backend/pellanor ]] || fail "the backend stayed"
[[ ! -e $root/usr/lib/pellanor/hookport ]] || fail "the programs stayed"
wait_for "programs of ours still run removed files" eval '[[ -z $(stale_programs) ]]'

step "installing again brings the stopped printer back to work; drvplacer adopts it"
install_packages reinstall.log $(debs 3)
state=$(in_root lpstat -l -p "$printer")
grep -q "enabled" <<<"$state" || fail "the printer stayed disabled: $state"
grep -q "Removed from the Pellanor port" <<<"$state" && fail "the printer kept the removal's reason: $state"
in_root lpstat -a "$printer" | grep -q "accepting requests" || fail "the printer still rejects jobs"
in_root /usr/lib/pellanor/drvplacer -AP "Office Printer" || fail "drvplacer -AP did not adopt the printer"
print_as alice /tmp/alice.bin -o raw >/dev/null
expect_delivered alice "$root/tmp/alice.bin"

step "apt-get purge leaves nothing of ours but the users' own files, and no printer with an unknown policy"
# Names like a runtime folder's that are not one (a link; bob's folder under alice's uid) stay.
alice_uid=$(in_root id -u alice)
mkdir -p "$root/tmp/bob-keeps"
ln -s /tmp/bob-keeps "$root/tmp/pellanor-$alice_uid-00000000000000aa"
in_root install -d -o bob "/tmp/pellanor-$alice_uid-00000000000000bb"
in_root install -d -o alice "/tmp/pellanor-$alice_uid-00000000000000cc"
in_root apt-get purge -y pellanor pellanor-desktop >"$work/purge.log" 2>&1 || fail "purging failed: $(tail -5 "$work/purge.log")"
[[ -L $root/tmp/pellanor-$alice_uid-00000000000000aa && -d $root/tmp/bob-keeps &&
  -d $root/tmp/pellanor-$alice_uid-00000000000000bb ]] || fail "purge removed what is no runtime folder"
[[ ! -e $root/tmp/pellanor-$alice_uid-00000000000000cc ]] || fail "purge left alice's runtime folder"
rm -rf "$root/tmp/pellanor-$alice_uid-00000000000000aa" "$root/tmp/pellanor-$alice_uid-00000000000000bb" "$root/tmp/bob-keeps"
for path in /usr/lib/pellanor /var/lib/pellanor /var/spool/pellanor /usr/lib/cups/backend/pellanor /usr/bin/pushjob; do
  [[ ! -e $root$path && ! -L $root$path ]] || fail "$path stayed"
done
! grep -qi pellanor "$root/etc/cups/cupsd.conf" || fail "cupsd.conf still names pellanor"
stop_cups
! grep -qi "^OpPolicy pellanor" "$root/etc/cups/printers.conf" || fail "printers.conf still names the policy pellanor"
: >"$root/var/log/cups/error_log"
start_cups
! grep -q "Bad policy" "$root/var/log/cups/error_log" || fail "cupsd: $(grep "Bad policy" "$root/var/log/cups/error_log")"
for user in alice bob; do
  [[ -f $root/home/$user/.local/state/pellanor/user.hive ]] || fail "$user's own hive was removed"
done
# Runtime folders only: the packages this test installs also lie in /tmp as pellanor-*.deb.
stayed=$(find "$root/tmp" -maxdepth 1 -regextype posix-extended -regex '.*/pellanor-[0-9]+-[0-9a-f]{16}' -print)
[[ -z $stayed ]] || fail "runtime folders stayed: $stayed"

step "installing again after the purge: the stopped printer on the port prints again, with our policy"
install_packages reinstall-after-purge.log $(debs 3)
in_root lpstat -p "$printer" | grep -q "enabled" || fail "the printer stayed disabled: $(in_root lpstat -l -p "$printer")"
print_as alice /tmp/alice.bin -o raw >/dev/null
expect_delivered alice "$root/tmp/alice.bin"

step "dpkg -i where the init system does not act (cupsd runs, the new policy unread): told what to run, then it works"
in_root apt-get purge -y pellanor pellanor-desktop >"$work/purge2.log" 2>&1 || fail "purging failed: $(tail -5 "$work/purge2.log")"
wait_for "cupsd does not answer after the purge" scheduler_answers
printf '#!/bin/sh\necho "policy-rc.d $*" >>%s\nexit 101\n' "$calls" >"$root/usr/sbin/policy-rc.d"
in_root dpkg -i $(debs 3) >"$work/dpkg-i.log" 2>&1 || fail "dpkg -i failed: $(tail -5 "$work/dpkg-i.log")"
grep -q 'has not read the policy "pellanor".*service cups restart' "$work/dpkg-i.log" ||
  fail "the installation does not say that the scheduler has not read the policy: $(cat "$work/dpkg-i.log")"
in_root lpstat -l -p "$printer" | grep -q "service cups restart" ||
  fail "the stopped printer's reason does not say what to run: $(in_root lpstat -l -p "$printer")"
out=$(in_root /usr/lib/pellanor/drvplacer -AP "Front Desk" 2>&1) && fail "drvplacer made a printer CUPS cannot give our policy"
[[ $out == *'has not read the policy "pellanor"'*'service cups restart'* ]] || fail "drvplacer -AP says: $out"
stop_cups
start_cups
in_root /usr/lib/pellanor/drvplacer -AP "Front Desk" >/dev/null || fail "drvplacer -AP failed after the restart"
in_root /usr/lib/pellanor/hookport -AP || fail "hookport -AP failed after the restart"
print_as alice /tmp/alice.bin -o raw >/dev/null
expect_delivered alice "$root/tmp/alice.bin"
echo "  all done"
