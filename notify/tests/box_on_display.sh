#!/usr/bin/env bash
# Noticeshow shows its text through a Msgrelay that it starts, in a real box on a real X
# display (Xvfb): the box appears with its caption, a picture of the screen is written to
# SCREENSHOT, and pressing Return closes it, after which Noticeshow ends with exit code 0.
# ARGUMENT is Noticeshow's argument (default: "$$" and the failure notice's text).
# Usage: box_on_display.sh MSGRELAY NOTICESHOW SCREEN_GRAB SCREENSHOT [ARGUMENT]
set -euo pipefail
msgrelay=$1 noticeshow=$2 grab=$3 screenshot=$4

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing; tools/setup installs it (tools/packages.txt)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${PELLANOR_TEST_TMP:-/tmp}/notify-display-XXXXXX")
xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and tells it through descriptor 5.
Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "FAIL: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export PELLANOR_ROOT="$work/root"
mkdir -p "$PELLANOR_ROOT"
# Under the sanitizers: what Qt's libraries keep is theirs, not a leak of ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../testing" && pwd)/qt-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

"$msgrelay" /RegServer
text='Printer busy or destination failure detected, please see Help "Automatic Fail-Over."'
# Msgrelay inherits Noticeshow's stderr: the reader ends once both have ended.
mkfifo "$work/stderr"
cat "$work/stderr" >"$work/noticeshow.err" &
reader=$!
"$noticeshow" "${5:-\$\$$text}" 2>"$work/stderr" &
launcher=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pellanor Notification$' | head -n1) || {
  echo "FAIL: no box captioned \"Pellanor Notification\" appeared" >&2
  cat "$work/noticeshow.err" >&2
  exit 1
}
sleep 1  # let the box finish painting before the picture
mkdir -p "$(dirname "$screenshot")"
"$grab" "$screenshot"
[[ -s "$screenshot" ]] || { echo "FAIL: no screenshot written" >&2; exit 1; }
echo "screenshot: $screenshot"

xdotool windowfocus --sync "$window" key Return
status=0
timeout 30 tail --pid="$launcher" -f /dev/null || { echo "FAIL: the box did not close" >&2; exit 1; }
wait "$launcher" || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: noticeshow ended with $status" >&2
  cat "$work/noticeshow.err" >&2
  exit 1
fi
# Msgrelay ends five idle seconds later, and must end cleanly (no sanitizer report).
timeout 30 tail --pid="$reader" -f /dev/null || { echo "FAIL: msgrelay did not end" >&2; exit 1; }
if grep -q -E "Sanitizer|runtime error" "$work/noticeshow.err"; then
  echo "FAIL: a sanitizer spoke:" >&2
  cat "$work/noticeshow.err" >&2
  exit 1
fi
echo "1 passed, 0 failed"
