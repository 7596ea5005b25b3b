#!/usr/bin/env bash
# An administrator installs Pellanor from its package on a fresh Debian 12 machine: a root
# made with debootstrap from the machine's own Debian mirror (cached under the build folder),
# its stock cupsd started in private mount, network and PID namespaces (the machine's own
# scheduler and port 515 are never touched), the package installed with apt-get, a printer
# added with drvplacer and mapped by two users. Then: each user's document reaches a loopback
# LPD server byte for byte from that user's queue; one user can neither change, disable nor
# cancel anything of the other's; a printer bound by the wizard's URI prints; installing again
# upgrades in place; removing gives the printer its earlier device back; purging leaves nothing
# of ours but the users' own files.
#
# Usage: admin_install_test.sh BUILD_FOLDER (a configured release build). Root only; exits 77
# with the reason when it cannot run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: admin_install_test.sh BUILD_FOLDER}" && pwd)
work=$build/admin-test
root=$work/root

skip() {
  echo "SKIP: the administrator's installation test: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
note() { printf '  %s\n' "$*"; }

# The machine's own Debian mirror: the first deb.sources or sources.list entry for bookworm.
mirror() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    awk '/^URIs:/ {uri=$2} /^Suites:/ && / bookworm( |$)/ && uri {print uri; exit}' "$file"
  done | head -n 1 | grep . && return
  sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1 | grep .
}

# The root with the package's dependencies, made once per dependency list and kept as a tar
# file: debootstrap downloads with the machine's network, and configures the packages in
# namespaces of their own, where no service it starts can reach the machine's.
fresh_root() {
  local deb=$1 packages key cached url
  packages=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g' | grep . | sort -u | paste -sd, -)
  key=$(printf '%s' "$packages" | sha256sum | cut -c1-16)
  cached=$work/bookworm-$key.tar
  if [[ ! -f $cached ]]; then
    url=$(mirror) || skip "no Debian 12 (bookworm) mirror in the machine's apt sources"
    rm -rf "$root" && mkdir -p "$root"
    note "debootstrap bookworm from $url (cached in $cached)"
    debootstrap --foreign --variant=minbase --include="$packages" bookworm "$root" "$url" >"$work/debootstrap.log" 2>&1 ||
      skip "debootstrap cannot fetch Debian 12 from $url here (see $work/debootstrap.log)"
    # No package's script may start a service in the new root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    unshare --mount --net --pid --fork --propagation private \
      sh -c 'mount -t proc proc "$1/proc" && chroot "$1" /debootstrap/debootstrap --second-stage' sh "$root" \
      >>"$work/debootstrap.log" 2>&1 || fail "debootstrap's second stage failed (see $work/debootstrap.log)"
    tar -C "$root" -cf "$cached.part" . && mv "$cached.part" "$cached"
  fi
  rm -rf "$root" && mkdir -p "$root"
  tar -C "$root" -xf "$cached"
}

main() {
  [[ $(id -u) -eq 0 ]] || skip "it needs root (debootstrap, chroot and namespaces)"
  command -v debootstrap >/dev/null || skip "debootstrap is not installed (tools/packages.txt names it)"
  command -v unshare >/dev/null || skip "unshare is not installed"
  mkdir -p "$work"
  note "building the package"
  (cd "$build" && cpack --config CPackConfig.cmake >"$work/cpack.log" 2>&1) || fail "cpack failed (see $work/cpack.log)"
  local deb
  deb=$(ls "$build"/package/pellanor_*.deb | head -n 1)
  fresh_root "$deb"
  cp "$deb" "$work/pellanor.deb"
  cp "$here/lpd_receiver.py" "$work/lpd_receiver.py"
  unshare --mount --net --pid --fork --mount-proc --propagation private --kill-child \
    bash "$here/admin_install_scenario.sh" "$root" "$work" 2>&1 | tee "$work/scenario.log"
  local status=${PIPESTATUS[0]}
  ((status == 0)) && echo "The administrator's installation test passed." || echo "The administrator's installation test failed (see $work/scenario.log)"
  return "$status"
}

main
