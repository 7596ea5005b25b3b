#!/usr/bin/env bash
# tools/check-names over a small tree of its own: a name against the rule is reported where it
# is; a glossary's name passes only as its kind and in its places, and test code is not checked.
# --fix renames the names with their uses, tests included, and leaves test code's own names and
# the kept names alone. A clang-tidy that cannot read a file, a glossary row it cannot read and
# names ignored in .clang-tidy fail the check.
set -euo pipefail
tools=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/scratch_tree.sh" check-names

cp "$tools/../.clang-tidy" "$tree/.clang-tidy"
glossary=('# Kept names' '' '| names | kind | what they are | where |' '|---|---|---|---|'
  '| `TfrmPanel::FormShow` | method | the panel'"'"'s handler | `app/panel.h` |'
  '| `pfn*` | public member | a table of functions | `app/` |')
put GLOSSARY.md "${glossary[@]}"
put app/panel.h 'namespace app {' 'class TfrmPanel {' ' public:' '  void FormShow();' '  void fill_list();' \
  '  void RefreshList();' '  int (*pfnOpen)(int);' ' private:' '  int count_ = 0;' '  int Shown_ = 0;' '};' '}'
put app/panel.cpp '#include "app/panel.h"' 'void app::TfrmPanel::fill_list() {' '  int FormShow = Shown_;' \
  '  int unused = 0;  // a warning that -Werror turns into an error' '  count_ = FormShow;' '}'
put app/tests/panel_test.cpp '#include "app/panel.h"' 'void CheckPanel(app::TfrmPanel& panel) { panel.RefreshList(); }'
put other/reader.h 'namespace other {' 'struct Reader {' '  void FormShow();' '  int (*pfnRead)(int);' '};' '}'
put other/reader.cpp '#include "other/reader.h"'

# compile_commands.json with one entry for each "DIRECTORY FILE".
database() {
  local entries=() directory file
  for entry in "$@"; do
    read -r directory file <<<"$entry"
    entries+=("{\"directory\": \"$directory\", \"file\": \"$tree/$file\",
      \"command\": \"c++ -std=c++20 -Wall -Werror -I$tree -c $tree/$file\"}")
  done
  mkdir -p "$tree/build/release"
  (IFS=,; echo "[${entries[*]}]") >"$tree/build/release/compile_commands.json"
}
database "$tree app/panel.cpp" "$tree app/tests/panel_test.cpp" "$tree other/reader.cpp"

status=0
"$tools/check-names" --jobs 2 "$tree" >"$tree/faults.out" 2>&1 || status=$?
expected=(
  "app/panel.h:6:8: invalid case style for method 'RefreshList' [readability-identifier-naming]"
  "app/panel.h:10:7: invalid case style for private member 'Shown_' [readability-identifier-naming]"
  "app/panel.cpp:3:7: invalid case style for variable 'FormShow' [readability-identifier-naming]"
  "other/reader.h:3:8: invalid case style for method 'FormShow' [readability-identifier-naming]"
  "other/reader.h:4:9: invalid case style for public member 'pfnRead' [readability-identifier-naming]"
)
expect_findings "$status" "$tree/faults.out" "${expected[@]}"

"$tools/check-names" --fix --jobs 2 "$tree" >/dev/null 2>&1
grep -q 'void refresh_list();' "$tree/app/panel.h" && grep -q 'count_ = form_show;' "$tree/app/panel.cpp" &&
  grep -q 'void FormShow();' "$tree/app/panel.h" && grep -q 'void form_show();' "$tree/other/reader.h" &&
  grep -q 'CheckPanel(app::TfrmPanel& panel) { panel.refresh_list(); }' "$tree/app/tests/panel_test.cpp" ||
  { echo "FAIL: --fix did not rename the names with their uses:"; cat "$tree"/{app,other}/*.{h,cpp} "$tree/app/tests/panel_test.cpp"; failed=1; }
"$tools/check-names" "$tree" >"$tree/clean.out" 2>&1 ||
  { cat "$tree/clean.out"; echo "FAIL: names that keep the rule were refused"; failed=1; }

# A clang-tidy that aborts (its folder is gone) or stops at a compiler error read no names.
put other/broken.cpp '#include "other/missing.h"' 'int Counted = 0;'
database "$tree app/panel.cpp" "$tree/gone other/reader.cpp" "$tree other/broken.cpp"
status=0
"$tools/check-names" --jobs 2 "$tree" >"$tree/failed.out" 2>&1 || status=$?
((status == 1)) && grep -q "^$tree/other/reader.cpp: clang-tidy .*Cannot chdir" "$tree/failed.out" &&
  grep -q "^$tree/other/broken.cpp: clang-tidy exited with 1: .*'other/missing.h' file not found" "$tree/failed.out" &&
  grep -q "clang-tidy failed on 2 file(s)" "$tree/failed.out" ||
  { echo "FAIL: a clang-tidy that failed was not reported as a failure ($status):"; cat "$tree/failed.out"; failed=1; }

# What the check cannot trust: no file to read, a glossary row it cannot read, names ignored by hand.
refused() {  # refused WHAT MESSAGE: the check exits with 1 and says MESSAGE
  local status=0
  "$tools/check-names" "$tree" >"$tree/refused.out" 2>&1 || status=$?
  ((status == 1)) && grep -qF "$2" "$tree/refused.out" ||
    { echo "FAIL: $1 was not refused ($status):"; cat "$tree/refused.out"; failed=1; }
}
database "$tree app/tests/panel_test.cpp"
refused "a compile database without product files" "compile_commands.json lists no product file of $tree"
database "$tree app/panel.cpp"
put GLOSSARY.md "${glossary[@]}" '| `Older` | a row without its kind | `app/` |'
refused "a row of three cells" "GLOSSARY.md:7: a row holds 4 cells (names | kind | what they are | where), not 3"
put GLOSSARY.md "${glossary[@]}" '| `Elsewhere` | method | in a folder that is not there | `gone/` |'
refused "a place that does not exist" 'GLOSSARY.md:7: `gone/` is no file nor folder/ of the checkout'
put GLOSSARY.md "${glossary[@]}"
echo '  - { key: readability-identifier-naming.MethodIgnoredRegexp, value: "^Read$" }' >>"$tree/.clang-tidy"
refused "a name ignored in .clang-tidy" ".clang-tidy ignores names (IgnoredRegexp)"
exit $failed
