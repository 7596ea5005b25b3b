#!/usr/bin/env bash
# Runs a test program on its own Xvfb display as a desktop has it: a window manager (openbox)
# and a stand-alone notification area (wmdocker), so that the program's icon has somewhere to go.
# With ON_DISPLAY_TRAY=no the display has no notification area; ON_DISPLAY_SCREEN sets the
# screen's size (default 1024x560).
# Usage: on_display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

for tool in Xvfb openbox wmdocker; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing; tools/setup installs it (tools/packages.txt)" >&2
    exit 1
  fi
done

mkdir -p "${PELLANOR_TEST_TMP:-/tmp}"
work=$(mktemp -d "${PELLANOR_TEST_TMP:-/tmp}/deskpane-display-XXXXXX")
xvfb_pid= tray_pid= wm_pid=
# Ends a helper process, by force when it does not end within five seconds of being asked.
end_process() {
  local pid=$1
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  end_process "$tray_pid"
  end_process "$wm_pid"
  end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and tells it through descriptor 5.
Xvfb -displayfd 5 -screen 0 "${ON_DISPLAY_SCREEN:-1024x560}x24" -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "FAIL: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS

# The window manager tells through its start-up command that it manages the screen.
HOME="$work" openbox --config-file /etc/xdg/openbox/rc.xml --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do [[ -e "$work/wm-ready" ]] && break; sleep 0.1; done
[[ -e "$work/wm-ready" ]] || { echo "FAIL: openbox did not start:" >&2; cat "$work/wm.log" >&2; exit 1; }

if [[ "${ON_DISPLAY_TRAY:-yes}" != no ]]; then
  wmdocker -display "$DISPLAY" >"$work/tray.log" 2>&1 &
  tray_pid=$!
  # The program under test waits for the tray host to take the notification area.
fi

# Under the sanitizers: what Qt's libraries keep is theirs, not a leak of ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../testing" && pwd)/qt-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A program that hangs is described before it is ended, so that a run on another machine tells
# where it waited: its threads (with gdb where the machine has it), the windows on the display,
# and the logs of the display's helpers. ctest's own time-out would end it without a word.
describe_hang() {
  local pid=$1
  echo "FAIL: the program still runs after ${limit} s; what it waits for:" >&2
  if command -v gdb >/dev/null; then
    gdb -p "$pid" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)' >&2 || true
  else
    for task in /proc/"$pid"/task/*; do
      echo "  thread $(cat "$task/comm" 2>/dev/null): $(cat "$task/wchan" 2>/dev/null) $(cut -d' ' -f1 "$task/syscall" 2>/dev/null)" >&2
    done
  fi
  echo "windows on $DISPLAY:" >&2
  xwininfo -root -tree 2>&1 | grep -E '^ +0x' | grep -v 'has no name' >&2 || true
  for log in xvfb wm tray; do [[ -s "$work/$log.log" ]] && { echo "$log.log:" >&2; cat "$work/$log.log" >&2; }; done
  kill -KILL "$pid" 2>/dev/null || true
}

# Below the time-out ctest gives the test, which each test sets.
limit=${ON_DISPLAY_LIMIT:-100}
"$@" &
program_pid=$!
(
  for _ in $(seq "$limit"); do kill -0 "$program_pid" 2>/dev/null || exit 0; sleep 1; done
  describe_hang "$program_pid"
) &
watch_pid=$!
status=0
wait "$program_pid" || status=$?
kill "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
exit "$status"
