# Sourced by the tests of tools/: `source scratch_tree.sh NAME` makes a temporary tree of the
# test's own ($tree, named for NAME), removed when the test ends, with `put` to write its files
# and `expect_findings` to compare what a check reported with the faults it must find. A
# failed expectation prints why and sets `failed`, the test's exit code.
tree=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
trap 'rm -rf "$tree"' EXIT
failed=0

put() {  # put FILE LINE...: the file with one line each
  mkdir -p "$tree/$(dirname "$1")"
  local file=$1
  shift
  printf '%s\n' "$@" >"$tree/$file"
}

# expect_findings STATUS OUTPUT LINE...: the check exited with 1 and OUTPUT holds these lines
# and no other.
expect_findings() {
  local status=$1 output=$2 line lines
  shift 2
  ((status == 1)) || { echo "FAIL: exit code $status, not 1"; failed=1; }
  for line in "$@"; do
    grep -qxF "$line" "$output" || { echo "FAIL: not reported: $line"; failed=1; }
  done
  lines=$(wc -l <"$output")
  ((lines == $#)) || { echo "FAIL: $lines reports, not $#:"; cat "$output"; failed=1; }
}
