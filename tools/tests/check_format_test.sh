#!/usr/bin/env bash
# tools/check-format over a small tree of its own: each file that clang-format would change is
# listed (tests too, build/ not), a table kept between "clang-format off" and "on" is not, and
# --fix formats the listed files so that the check then passes.
set -euo pipefail
tools=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/scratch_tree.sh" check-format

cp "$tools/../.clang-format" "$tree/.clang-format"
put app/sound.cpp 'int twice(int value) { return 2 * value; }'
put app/spread.cpp 'int twice(int value)' '{' '    return 2*value;' '}'
put app/tests/spread_test.cpp 'int   answer = 42;'
put build/generated.cpp 'int   generated = 1;'
table=('// clang-format off' 'const int kCases[][2] = {' '  {1,   2},' '  {10, 20},' '};' '// clang-format on')
put app/table.cpp "${table[@]}"

status=0
"$tools/check-format" "$tree" >"$tree/faults.out" 2>/dev/null || status=$?
expect_findings "$status" "$tree/faults.out" app/spread.cpp app/tests/spread_test.cpp

"$tools/check-format" --fix "$tree" >/dev/null
"$tools/check-format" "$tree" >"$tree/clean.out" 2>&1 ||
  { cat "$tree/clean.out"; echo "FAIL: the tree is not sound after --fix"; failed=1; }
[[ "$(cat "$tree/app/spread.cpp")" == 'int twice(int value) { return 2 * value; }' ]] ||
  { echo "FAIL: --fix did not format app/spread.cpp:"; cat "$tree/app/spread.cpp"; failed=1; }
[[ "$(cat "$tree/app/table.cpp")" == "$(printf '%s\n' "${table[@]}")" ]] ||
  { echo "FAIL: --fix changed the table kept by hand:"; cat "$tree/app/table.cpp"; failed=1; }
[[ "$(cat "$tree/build/generated.cpp")" == 'int   generated = 1;' ]] || { echo "FAIL: --fix changed build/"; failed=1; }
exit $failed
