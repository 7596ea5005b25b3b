#!/usr/bin/env bash
# tools/check-layers over a small tree of its own: each kind of fault is found where it is, once
# (an include in angle brackets of a file of the tree counts as one in quotes; the files that
# include a faulty header are not reported again), and the same tree without them passes.
set -euo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/check-layers
source "$(dirname "$0")/scratch_tree.sh" check-layers

put CMakeLists.txt '# Components, lowest first; each includes only itself and those before it:' \
  'foreach(component platform low' '    high)'
put platform/CMakeLists.txt '# The system.'
put platform/calls/call.cpp '#include <unistd.h>' '#include <sys/stat.h>'
put low/CMakeLists.txt '# Layers, lowest first; each includes only from its own layer and those below it:' \
  '#   low.h   the interface' '#   base/   the base,' '#           which the top uses' '#   top/    the top' '' \
  '# Only top/ base/own.cpp reach "low/base/calls.h"'
put low/base/calls.h '#include <cstdint>'
put low/base/own.cpp '#include "low/base/calls.h"'
put low/low.h '#include <cstdint>' '#include <stdint.h>' '#include <sys/types.h>'
put low/base/a.h '#include "low/low.h"' '#include "platform/calls/call.h"'
put low/top/b.cpp '#include "low/base/a.h"' '#include <QWidget>' '#include <gtest/gtest.h>' '#include "low/base/calls.h"'
put low/tests/fixture.h '#include <unistd.h>' '#include "high/x.h"' '#include "low/top/b.cpp"' '#include "low/base/calls.h"'
put high/CMakeLists.txt '# System headers outside platform/: <pwd.h> (the user'"'"'s name)'
put high/x.h '#include "low/top/b.cpp"' '#include <pwd.h>'

"$check" "$tree" >"$tree/clean.out" 2>&1 || { cat "$tree/clean.out"; echo "FAIL: a sound tree was refused"; exit 1; }

put low/base/up.h '#include "low/top/b.cpp"'
put low/base/system.cpp '#include <unistd.h>'
put low/top/above.cpp '#include "high/x.h"'
put low/top/test_code.cpp '#include "low/tests/fixture.h"'
put low/extra/new.cpp '#include "low/low.h"'
put low/base/wraps.h '#include "low/base/calls.h"'
put low/base/user.cpp '#include "low/base/a.h"' '#include "low/base/wraps.h"'
put low/also.cpp '#include "low/top/b.cpp"'
put platform/calls/upward.h '#include <high/x.h>' '#include <low/low.h>'
put low/low.h '#include <cstdint>' '#include <stdint.h>' '#include <sys/types.h>' '#include "low/base/a.h"'
status=0
"$check" "$tree" >"$tree/faults.out" 2>/dev/null || status=$?
expected=(
  "low/CMakeLists.txt: the folder extra/ is in no layer"
  "low/base/up.h:1: base/ includes low/top/b.cpp, which is in top/ above it"
  "low/base/system.cpp:1: <unistd.h> is kept in platform/; call it through the platform layer"
  "low/top/above.cpp:1: low/ includes high/, which stands above it"
  "low/top/test_code.cpp:1: product code includes test code low/tests/fixture.h"
  "low/low.h:4: low.h includes low/base/a.h, which is in base/ above it"
  "low/base/wraps.h:1: includes low/base/calls.h; only top/ base/own.cpp may reach low/base/calls.h"
  "low/also.cpp:1: includes low/top/b.cpp, which reaches low/base/calls.h; only top/ base/own.cpp may reach low/base/calls.h (and 1 more file outside them)"
  "platform/calls/upward.h:1: platform/ includes high/, which stands above it"
  "platform/calls/upward.h:2: platform/ includes low/, which stands above it"
)
expect_findings "$status" "$tree/faults.out" "${expected[@]}"
exit $failed
