#!/bin/sh
# Starts Debian's BSD lpd for one test, without touching the machine's own set-up: in a private
# mount namespace it sees its own /etc/printcap, /etc/hosts.lpd, /dev, /run and spool folder,
# all inside FOLDER, and listens on 127.0.0.1:PORT. Printing is stopped on queue "lp" (the lock
# file's owner-execute bit), so every job stays in FOLDER/spool/lp as received.
# Usage: private_lpd.sh FOLDER PORT. lpd's pid is in FOLDER/run/lpd.pid once it listens.
set -eu
folder=$1
port=$2
lpd=$(command -v lpd || echo /usr/sbin/lpd)
[ -x "$lpd" ] || { echo "private_lpd: lpd is missing (Debian package lpr)" >&2; exit 127; }
mkdir -p "$folder"
chmod 0755 "$folder"
mkdir -p "$folder/etc" "$folder/real_etc" "$folder/dev" "$folder/run" "$folder/spool/lp"
: > "$folder/dev/null"
printf 'lp|private test queue:\\\n\t:sd=/var/spool/lpd/lp:lf=/var/spool/lpd/lp/log:mx#0:lp=/dev/null:sh:\n' > "$folder/printcap"
printf 'localhost\n127.0.0.1\n' > "$folder/hosts.lpd"
: > "$folder/spool/lp/log"
: > "$folder/spool/lp/lock"
chmod 0100 "$folder/spool/lp/lock"
chown -R lp:lp "$folder/spool" 2>/dev/null || true
exec unshare --mount --propagation private /bin/sh -eu -c '
  folder=$1 port=$2 lpd=$3
  mount --rbind /etc "$folder/real_etc"
  for entry in "$folder"/real_etc/* "$folder"/real_etc/.[!.]*; do
    [ -e "$entry" ] || continue
    ln -sf "$entry" "$folder/etc/$(basename "$entry")"
  done
  rm -f "$folder/etc/printcap" "$folder/etc/hosts.lpd" "$folder/etc/hosts.equiv"
  cp "$folder/printcap" "$folder/etc/printcap"
  cp "$folder/hosts.lpd" "$folder/etc/hosts.lpd"
  mount --bind /dev/null "$folder/dev/null"
  mount --bind "$folder/etc" /etc
  mount --bind "$folder/dev" /dev
  mount --bind "$folder/run" /run
  [ -L /var/run ] || mount --bind "$folder/run" /var/run
  mount --bind "$folder/spool" /var/spool/lpd
  exec "$lpd" -b 127.0.0.1 "$port" </dev/null >/dev/null 2>&1
' private_lpd "$folder" "$port" "$lpd"
