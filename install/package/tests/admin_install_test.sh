#!/usr/bin/env bash
# An administrator installs Pellanor from its packages on a fresh Debian 12 machine: lintian
# finds no error and no warning in either package; a root made with debootstrap from the
# machine's own Debian mirror (cached under the build folder), its stock cupsd started in
# private mount, network and PID namespaces (the machine's own scheduler and port 515 are never
# touched), the packages installed with apt-get, a printer added with drvplacer and mapped by
# two users. Then: each user's document reaches a loopback LPD server byte for byte from that
# user's queue; one user can neither change, disable nor cancel anything of the other's; a
# printer bound by the wizard's URI prints; upgrades to higher versions (one with a changed
# policy while cupsd reloads, one with cupsd stopped) complete and leave no older task manager
# running; cupsctl between two configures leaves one policy block; removing gives the printer
# its earlier device back, installing again brings the stopped printer back to work; purging
# leaves nothing of ours but the users' own files. See admin_install_scenario.sh.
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
  local packages key cached url
  packages=$(for deb in "$@"; do dpkg-deb -f "$deb" Depends; echo ,; done | tr ',' '\n' |
    sed 's/(.*)//; s/|.*//; s/ //g' | grep . | grep -vx 'pellanor' | sort -u | paste -sd, -)
  key=$(printf '%s' "$packages" | sha256sum | cut -c1-16)
  cached=$work/bookworm-$key.tar
  if [[ ! -f $cached ]]; then
    url=$(mirror) || skip "no Debian 12 (bookworm) mirror in the machine's apt sources"
    rm -rf "$root" && mkdir -p "$root"
    note "debootstrap bookworm from $url (cached in $cached)"
    mkdir -p "$work/debootstrap-cache"  # the downloaded packages, for the next dependency list
    debootstrap --foreign --variant=minbase --cache-dir="$work/debootstrap-cache" --include="$packages" bookworm \
      "$root" "$url" >"$work/debootstrap.log" 2>&1 ||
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

# The same package with another version (and, from version 2 on, a changed policy block), as a
# later release of it would be: for the upgrades.
repack() {
  local deb=$1 version=$2 out=$3 unpacked
  unpacked=$(mktemp -d "$work/repack.XXXXXX")
  dpkg-deb -R "$deb" "$unpacked"
  sed -i "s/^Version: .*/Version: $version/; s/(= [^)]*)/(= $version)/" "$unpacked/DEBIAN/control"
  for script in postinst postrm; do
    [[ -f $unpacked/DEBIAN/$script ]] || continue
    sed -i "/^<Policy pellanor>\$/a\\  # changed in $version" "$unpacked/DEBIAN/$script"
  done
  dpkg-deb -b "$unpacked" "$out" >/dev/null
  rm -rf "$unpacked"
}

main() {
  [[ $(id -u) -eq 0 ]] || skip "it needs root (debootstrap, chroot and namespaces)"
  command -v debootstrap >/dev/null || skip "debootstrap is not installed (tools/packages.txt names it)"
  command -v unshare >/dev/null || skip "unshare is not installed"
  command -v lintian >/dev/null || fail "lintian is not installed (tools/packages.txt names it)"
  mkdir -p "$work"
  note "building the packages"
  rm -f "$build"/package/pellanor*.deb "$work"/*.deb
  (cd "$build" && cpack --config CPackConfig.cmake >"$work/cpack.log" 2>&1) || fail "cpack failed (see $work/cpack.log)"
  local core desktop
  core=$(ls "$build"/package/pellanor_*.deb | head -n 1)
  desktop=$(ls "$build"/package/pellanor-desktop_*.deb | head -n 1)
  note "lintian $(basename "$core") $(basename "$desktop")"
  lintian --fail-on error,warning "$core" "$desktop" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"
  for version in 1 2 3; do
    repack "$core" "$version" "$work/pellanor_${version}_$(dpkg-deb -f "$core" Architecture).deb"
    repack "$desktop" "$version" "$work/pellanor-desktop_${version}_$(dpkg-deb -f "$desktop" Architecture).deb"
  done
  fresh_root "$core" "$desktop"
  cp "$here/lpd_receiver.py" "$work/lpd_receiver.py"
  unshare --mount --net --pid --fork --mount-proc --propagation private --kill-child \
    bash "$here/admin_install_scenario.sh" "$root" "$work" 2>&1 | tee "$work/scenario.log"
  local status=${PIPESTATUS[0]}
  ((status == 0)) && echo "The administrator's installation test passed." || echo "The administrator's installation test failed (see $work/scenario.log)"
  return "$status"
}

main
