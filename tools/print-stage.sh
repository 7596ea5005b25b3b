# Shared by tools/demo-print and bench/print_bench.sh (sourced, not run): a private CUPS
# scheduler with the backend "pellanor", and a Pellanor installation staged in /tmp where an
# ordinary user can reach it (a checkout may sit in a folder only its owner can enter). The
# machine's own scheduler is never used. Needs root: CUPS runs the backend as root.
#
# After stage_start: $STAGE (the folder), $PELLANOR_ROOT (the state root), $INSTALL (the
# installation folder), $CUPS_SERVER (the scheduler's socket); stage_stop removes it all.

stage_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$stage_checkout/tools/user-queue.sh"

# A loopback port that nobody listens on now.
stage_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stage_start() {
  local bin=$1
  STAGE=$(mktemp -d /tmp/pellanor-print-XXXXXX)
  chmod 755 "$STAGE"
  export PELLANOR_ROOT="$STAGE/root"
  INSTALL="$PELLANOR_ROOT/install"
  mkdir -p "$INSTALL/Spool" "$PELLANOR_ROOT/run" "$STAGE/cups"/{conf,bin/backend,bin/filter,bin/daemon,spool/tmp,cache,state,log}
  chmod 755 "$PELLANOR_ROOT" "$INSTALL"
  chmod 1733 "$INSTALL/Spool"
  chmod 1777 "$PELLANOR_ROOT/run"
  cp "$bin/libportcatcher.so" "$bin/libspoolcore.so" "$INSTALL/"
  local f
  # The programs a user runs from the installation folder: the task manager, the history.
  for f in jobwarden pellanor-history; do [[ -x "$bin/$f" ]] && cp "$bin/$f" "$INSTALL/"; done
  # The machine's part of the set-up (the protocols), then the installation folder.
  "$bin/pellanor-reg" import "$stage_checkout/spoolcore/setup/pellanor-machine.reg" >/dev/null
  "$bin/pellanor-reg" set 'HKLM\Software\Corvane\Pellanor' TargetDir REG_SZ "$INSTALL" >/dev/null

  local c="$STAGE/cups"
  ln -s /usr/lib/cups/daemon/cups-exec "$c/bin/daemon/cups-exec"
  # The system's filters and driver programs, so that printers can have a model (PPD).
  for f in /usr/lib/cups/filter/* /usr/lib/cups/daemon/cups-driverd /usr/lib/cups/daemon/cups-deviced; do
    ln -s "$f" "$c/bin/${f#/usr/lib/cups/}"
  done
  STAGE_BIN=$bin
  # "copyto:/folder": a backend that only copies each job's data into a folder.
  cat >"$c/bin/backend/copyto" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct copyto "Unknown" "Copy to a folder"'; exit 0; }
dir=${DEVICE_URI#copyto:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$dir/job-$1.tmp" && mv "$dir/job-$1.tmp" "$dir/job-$1"
BACKEND
  chmod 0700 "$c/bin/backend/copyto"
  local port
  port=$(stage_free_port)
  cat >"$c/conf/cupsd.conf" <<CONF
Listen $c/cups.sock
Listen 127.0.0.1:$port
LogLevel warn
WebInterface No
Browsing Off
DefaultAuthType Basic
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
$(cat "$stage_checkout/portcatcher/backend/pellanor-policy.conf")
CONF
  cat >"$c/conf/cups-files.conf" <<CONF
ServerRoot $c/conf
ServerBin $c/bin
DataDir /usr/share/cups
RequestRoot $c/spool
TempDir $c/spool/tmp
CacheDir $c/cache
StateDir $c/state
AccessLog $c/log/access_log
ErrorLog $c/log/error_log
PageLog $c/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
SetEnv PELLANOR_ROOT $PELLANOR_ROOT
CONF
  export CUPS_SERVER="$c/cups.sock"
  setsid /usr/sbin/cupsd -f -c "$c/conf/cupsd.conf" -s "$c/conf/cups-files.conf" </dev/null >/dev/null 2>&1 &
  CUPSD_PID=$!
  for _ in $(seq 100); do lpstat -r >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "The private cupsd did not start; its log:" >&2
  cat "$c/log/error_log" >&2
  return 1
}

# stage_printer <queue> <description> <device URI>: a printer made by hand, with our backend
# put in place by hand too when the installer has not done it.
stage_printer() {
  local backend="$STAGE/cups/bin/backend/pellanor"
  [[ -e "$backend" ]] || install -m 0700 "$STAGE_BIN/pellanor" "$backend"
  lpadmin -p "$1" -E -v "$3" -D "$2" -o printer-op-policy=pellanor
}

# stage_install <printer name>: as a set-up would: the installation tools and the monitor's
# backend in the installation folder, the in-process libraries registered, then hookport puts
# the monitor and its port into the scheduler and drvplacer adds the printer on the port. The
# task manager runs as the printing user and gets the right to bind the reserved source ports
# that BSD LPD servers insist on. A program with a capability loads libraries only from absolute
# paths, never beside itself ($ORIGIN), so its own path names the installation folder.
stage_install() {
  local f
  if [[ -x "$INSTALL/jobwarden" ]]; then
    echo "\$ patchelf --set-rpath $INSTALL jobwarden; setcap cap_net_bind_service=+ep jobwarden"
    patchelf --set-rpath "$INSTALL" "$INSTALL/jobwarden"
    setcap cap_net_bind_service=+ep "$INSTALL/jobwarden"
  fi
  for f in hookport drvplacer pellanor libportwright.so libdevlister.so; do cp "$STAGE_BIN/$f" "$INSTALL/"; done
  for f in libportwright.so libdevlister.so; do
    python3 -c 'import ctypes, sys; sys.exit(ctypes.CDLL(sys.argv[1]).DllRegisterServer())' "$INSTALL/$f"
  done
  export PELLANOR_CUPS_SERVERBIN="$STAGE/cups/bin"
  echo "\$ hookport -AP"
  "$INSTALL/hookport" -AP
  echo "\$ drvplacer -AP \"$1\""
  "$INSTALL/drvplacer" -AP "$1"
  lpstat -v
}

# stage_user_queue <user> <printer description> [LPD port]: the user gets a queue "Office" (id
# 1) and maps the printer to it. With a port, the queue prints to the LPD server's queue "lp" on
# 127.0.0.1 at that port, from a reserved source port; without, it has no destination.
stage_user_queue() {
  user_queue_script "HKEY_USERS\\S-1-22-1-$(id -u "$1")\\Software\\Corvane\\Pellanor" "$2" "${3:-}" |
    "$BIN/pellanor-reg" import - >/dev/null
}

# Waits until the scheduler has no job left to do.
stage_wait_idle() {
  while [[ -n "$(lpstat -W not-completed -o 2>/dev/null)" ]]; do sleep 0.05; done
}

# The task manager ends by itself once it has no job left; one that still runs from the stage's
# installation folder is stopped with the stage.
stage_stop_task_manager() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [[ "$(readlink "$exe" 2>/dev/null)" == "$INSTALL/jobwarden" ]] || continue
    exe=${exe#/proc/}
    kill "${exe%/exe}" 2>/dev/null || true
  done
}

stage_stop() {
  [[ -n "${STAGE:-}" ]] && stage_stop_task_manager
  [[ -n "${CUPSD_PID:-}" ]] && kill "$CUPSD_PID" 2>/dev/null && wait "$CUPSD_PID" 2>/dev/null
  [[ -n "${STAGE:-}" ]] && rm -rf "$STAGE"
  CUPSD_PID= STAGE=
}
