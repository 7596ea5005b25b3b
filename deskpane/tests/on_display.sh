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
cleanup() {
  [[ -n "$tray_pid" ]] && kill "$tray_pid" 2>/dev/null && wait "$tray_pid" 2>/dev/null
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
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
"$@"
