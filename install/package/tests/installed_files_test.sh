#!/usr/bin/env bash
# The installation as "cmake --install" lays it out (into a scratch DESTDIR): every program and
# library in the installation folder, the user's programs on the PATH (relative links), the
# backend in CUPS's backend folder (0700), the spool folder (1733) and the machine hive's folder,
# a compressed man page for each program and the overview page, the example queues, and no
# file that names the build folder as a place to load libraries from: each loads its libraries
# from the installation folder alone.
set -euo pipefail
build=$1 source=$2 folder=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" >/dev/null
status=0
fail() { echo "FAIL: $*"; status=1; }

programs=(pellanor hookport drvplacer purgetool svcstopper pellanor-regsvr jobwarden pellanor-history pellanor-reg
  pushjob deskpane msgrelay noticeshow)

for f in "${programs[@]}" libspoolcore.so libportcatcher.so libportwright.so libdevlister.so \
  pellanor-machine.reg pellanor-policy.conf; do
  [[ -f $scratch$folder/$f ]] || fail "$folder/$f is not installed"
done
for f in pushjob deskpane pellanor-reg pellanor-history; do
  [[ $(readlink "$scratch/usr/bin/$f") == "../lib/pellanor/$f" ]] || fail "/usr/bin/$f does not lead to $folder/$f"
done
[[ $(readlink "$scratch$folder/Spool") == /var/spool/pellanor ]] || fail "$folder/Spool does not lead to /var/spool/pellanor"
[[ $(stat -c %a "$scratch/var/spool/pellanor" 2>/dev/null) == 1733 ]] || fail "no spool folder /var/spool/pellanor with mode 1733"
[[ -d $scratch/var/lib/pellanor ]] || fail "no folder /var/lib/pellanor for the machine hive"
backend=$scratch/usr/lib/cups/backend/pellanor
[[ $(stat -c %a "$backend" 2>/dev/null) == 700 ]] || fail "the backend is not in CUPS's backend folder with mode 0700"
for f in lpd-queue.reg pjl-queue.reg; do
  [[ -f $scratch/usr/share/doc/pellanor/$f ]] || fail "the example $f is not shipped"
done
for f in "$scratch$folder"/* "$backend"; do
  [[ -f $f && ! -L $f && $(head -c 4 "$f") == $'\x7fELF' ]] || continue
  paths=$(readelf -d "$f" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')
  [[ $paths == "$folder" ]] || fail "${f#"$scratch"} loads its libraries from \"$paths\", not from $folder"
  ! grep -q -F "$build" <(readelf -d "$f") || fail "${f#"$scratch"} names the build folder"
done
for f in "${programs[@]}"; do
  compgen -G "$scratch/usr/share/man/man[18]/$f.[18].gz" >/dev/null || fail "no man page for $f"
done
# "man pellanor" opens the overview (section 1 comes before the backend's section 8).
[[ -f $scratch/usr/share/man/man1/pellanor.1.gz ]] || fail "no overview page pellanor(1)"
for page in "$scratch"/usr/share/man/man*/*; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  gzip -t "$page" 2>/dev/null || fail "${page#"$scratch"} is not compressed"
  [[ -z $warnings ]] || fail "${page#"$scratch"}: $warnings"
done
exit $status
