#!/usr/bin/env bash
# pushjob's cost per file, for 250 and for 1,000 files of 10 KB in one call (goal: flat in the
# number of files), beside 1,000 submissions with CUPS's lp to a private cupsd (goal: pushjob's
# 1,000 files in at most 0.15x of that time). The installation is staged as tools/demo-print
# stages it, so the first submission starts the real task manager, as it does for a user; the
# queue has no destination. Rounds interleave the three runs, and the figures are min / median
# / max with the load average. Needs root (the private cupsd).
# Usage (after a release build): bench/pushjob_bench.sh [rounds (3)] [size in KiB (10)]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BIN="$here/build/release/bin"
rounds=${1:-3}
kib=${2:-10}
source "$here/tools/print-stage.sh"
trap stage_stop EXIT
stage_start "$BIN"
product='HKEY_CURRENT_USER\Software\Corvane\Pellanor'
user_queue_script "$product" "Bench Printer" | "$BIN/pellanor-reg" import - >/dev/null
copies="$STAGE/copies"
mkdir -p "$copies" && chmod 777 "$copies"
stage_printer copy "Copy Printer" "copyto:$copies"

# make_files <count>: a fresh folder of that many files; prints its path.
make_files() {
  local folder
  folder=$(mktemp -d "$STAGE/files-XXXXXX")
  head -c $((kib * 1024)) /dev/urandom >"$folder/f0.bin"
  for i in $(seq 1 $(($1 - 1))); do cp "$folder/f0.bin" "$folder/f$i.bin"; done
  printf '%s\n' "$folder"
}

# Each run starts from no jobs and no task manager, so that one run's leftovers cost the next
# nothing.
reset_jobs() {
  stage_stop_task_manager
  sleep 0.2
  "$BIN/pellanor-reg" delete "$product\\Jobs" >/dev/null 2>&1 || true
  find "$INSTALL/Spool" -mindepth 1 -delete
}

now() { date +%s.%N; }
elapsed() { python3 -c "print(round($2 - $1, 4))"; }

# pushjob <count>: ms per file.
run_pushjob() {
  local folder start end
  folder=$(make_files "$1")
  reset_jobs
  start=$(now)
  "$BIN/pushjob" Office "$folder/*.bin" >/dev/null 2>>"$STAGE/pushjob.err" || echo "pushjob failed" >&2
  end=$(now)
  rm -rf "$folder"
  python3 -c "print(round(($end - $start) * 1000 / $1, 3))"
}

# lp <count>: seconds for that many submissions, one lp each.
run_lp() {
  local folder start end
  folder=$(make_files "$1")
  start=$(now)
  for i in $(seq 0 $(($1 - 1))); do lp -d copy "$folder/f$i.bin" >/dev/null; done
  end=$(now)
  stage_wait_idle
  rm -rf "$folder"
  elapsed "$start" "$end"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
small=() large=() lp_times=() ratios=()
for round in $(seq "$rounds"); do
  if ((round % 2)); then
    small+=("$(run_pushjob 250)")
    large+=("$(run_pushjob 1000)")
    lp_times+=("$(run_lp 1000)")
  else
    lp_times+=("$(run_lp 1000)")
    large+=("$(run_pushjob 1000)")
    small+=("$(run_pushjob 250)")
  fi
  ratios+=("$(python3 -c "print(round(${large[-1]} / ${lp_times[-1]}, 3))")")
  echo "round $round: pushjob ${small[-1]} ms a file for 250, ${large[-1]} ms a file for 1,000;" \
    "1,000 x lp ${lp_times[-1]} s; ratio ${ratios[-1]}"
done
reset_jobs
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
spread() {
  printf '%s\n' "$@" | python3 -c '
import sys, statistics
v = sorted(float(x) for x in sys.stdin)
print(f"{v[0]} / {statistics.median(v)} / {v[-1]}")'
}
echo "pushjob, 250 files:    $(spread "${small[@]}") ms a file (min / median / max)"
echo "pushjob, 1,000 files:  $(spread "${large[@]}") ms a file (goal: the same as for 250)"
echo "1,000 x lp:            $(spread "${lp_times[@]}") s"
echo "ratio:                 $(spread "${ratios[@]}") (pushjob's 1,000 files to 1,000 x lp; goal: at most 0.15)"
[[ -s "$STAGE/pushjob.err" ]] && { echo "pushjob said:"; sort "$STAGE/pushjob.err" | uniq -c | head; }
exit 0
