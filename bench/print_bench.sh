#!/usr/bin/env bash
# What our backend adds to printing: 100 documents of 1 MB printed with lp (as the user
# nobody) to a private cupsd, the time from the first lp to the last job stored, once to a
# printer whose backend only copies the data into a folder (the cost of CUPS itself) and once
# to a printer on our port (every document becomes a Pellanor job). Goal: under 25% more.
# Usage (as root, after a release build): bench/print_bench.sh [documents] [size in KiB] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BIN="$here/build/release/bin"
count=${1:-100}
kib=${2:-1024}
rounds=${3:-5}
source "$here/tools/print-stage.sh"
trap stage_stop EXIT
stage_start "$BIN"
user=nobody
copies="$STAGE/copies"
mkdir -p "$copies" && chmod 777 "$copies"
stage_printer copy "Copy Printer" "copyto:$copies"
stage_printer office "Office Printer" pellanor:/Pella
stage_user_queue "$user" "Office Printer"
doc="$STAGE/doc.bin"
head -c $((kib * 1024)) /dev/urandom >"$doc"
chmod 644 "$doc"

# Prints the documents and waits until the scheduler is idle; the seconds it took.
run() {
  local start end
  start=$(date +%s.%N)
  for i in $(seq "$count"); do
    runuser -u "$user" -- env CUPS_SERVER="$CUPS_SERVER" lp -d "$1" -t "Document $i" "$doc" >/dev/null
  done
  stage_wait_idle
  end=$(date +%s.%N)
  python3 -c "print(round($end - $start, 3))"
}

# Rounds alternate between the two printers, so that the load of the machine falls on both
# alike; the medians are compared.
copy_times=() ours_times=()
for round in $(seq "$rounds"); do
  copy_times+=("$(run copy)")
  ours_times+=("$(run office)")
  echo "round $round: copy ${copy_times[-1]}s, pellanor ${ours_times[-1]}s"
done
median() { printf '%s\n' "$@" | sort -n | python3 -c 'import sys; v=[float(x) for x in sys.stdin]; print(v[len(v)//2])'; }
copy_time=$(median "${copy_times[@]}")
ours_time=$(median "${ours_times[@]}")
stored=$(ls "$copies" | grep -c '^job-[0-9]*$' || true)
jobs=$(ls "$INSTALL/Spool" | grep -c '^KQP' || true)
held=$(lpstat -W not-completed -o | wc -l)
echo "documents: $count of $kib KiB, $rounds rounds"
echo "copy backend:     ${copy_time}s median ($stored copies in all)"
echo "pellanor backend: ${ours_time}s median ($jobs Pellanor jobs in all, $held CUPS jobs left)"
echo "added: $(python3 -c "print(round(($ours_time - $copy_time) * 100 / $copy_time, 1))")% (goal: under 25%)"
