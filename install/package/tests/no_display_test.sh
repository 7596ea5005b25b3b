#!/usr/bin/env bash
# The desktop program started outside a desktop session: one line that says why, exit code 1,
# and no abort.
set -uo pipefail
deskpane=$1
output=$(env -i PATH=/usr/bin:/bin HOME="${TMPDIR:-/tmp}" "$deskpane" 2>&1)
code=$?
[[ $code == 1 ]] || { echo "FAIL: exit code $code, not 1: $output"; exit 1; }
[[ $output == "deskpane: no display"* && $output != *$'\n'* ]] || { echo "FAIL: not one clear line: $output"; exit 1; }
