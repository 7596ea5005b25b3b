#!/usr/bin/env bash
# tools/check-names over a small tree of its own: a name against the rule is reported where it
# is, the glossary's names are not, nor test code, and a .clang-tidy
# that no longer holds the glossary's names is refused. --fix renames them with their uses, tests
# included, and leaves test code's own names alone.
set -euo pipefail
tools=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/scratch_tree.sh" check-names

grep -v 'IgnoredRegexp\|Kept names' "$tools/../.clang-tidy" >"$tree/.clang-tidy"
put GLOSSARY.md '# Kept names' '' '| names | what | where |' '|---|---|---|' \
  '| `TfrmPanel::FormShow`, `pfn*` | a form and a table of functions | `app/` |'
put app/panel.h 'namespace app {' 'class TfrmPanel {' ' public:' '  void FormShow();' '  void fill_list();' \
  '  void RefreshList();' '  int (*pfnOpen)(int);' ' private:' '  int count_ = 0;' '  int Shown_ = 0;' '};' '}'
put app/panel.cpp '#include "app/panel.h"' 'void app::TfrmPanel::fill_list() { count_ = Shown_; }'
put app/tests/panel_test.cpp '#include "app/panel.h"' 'void CheckPanel(app::TfrmPanel& panel) { panel.RefreshList(); }'
entries=()
for file in app/panel.cpp app/tests/panel_test.cpp; do
  entries+=("{\"directory\": \"$tree\", \"file\": \"$tree/$file\", \"command\": \"c++ -std=c++20 -I$tree -c $tree/$file\"}")
done
mkdir -p "$tree/build/release"
(IFS=,; echo "[${entries[*]}]") >"$tree/build/release/compile_commands.json"

status=0
"$tools/check-names" "$tree" >"$tree/stale.out" 2>&1 || status=$?
((status == 1)) && grep -q 'run tools/check-names --update' "$tree/stale.out" ||
  { echo "FAIL: a .clang-tidy without the glossary's names was not refused:"; cat "$tree/stale.out"; failed=1; }

"$tools/check-names" --update "$tree"
status=0
"$tools/check-names" --jobs 2 "$tree" >"$tree/faults.out" 2>&1 || status=$?
expected=(
  "app/panel.h:6:8: invalid case style for method 'RefreshList' [readability-identifier-naming]"
  "app/panel.h:10:7: invalid case style for private member 'Shown_' [readability-identifier-naming]"
)
expect_findings "$status" "$tree/faults.out" "${expected[@]}"

"$tools/check-names" --fix --jobs 2 "$tree" >/dev/null 2>&1
grep -q 'void refresh_list();' "$tree/app/panel.h" && grep -q 'count_ = shown_;' "$tree/app/panel.cpp" &&
  grep -q 'CheckPanel(app::TfrmPanel& panel) { panel.refresh_list(); }' "$tree/app/tests/panel_test.cpp" ||
  { echo "FAIL: --fix did not rename the names with their uses:"; cat "$tree"/app/*.{h,cpp} "$tree/app/tests/panel_test.cpp"; failed=1; }
"$tools/check-names" "$tree" >"$tree/clean.out" 2>&1 ||
  { cat "$tree/clean.out"; echo "FAIL: names that keep the rule were refused"; failed=1; }
exit $failed
