# Shared by postinst and postrm (put into each when the package is built): the policy block of
# printers on our port in cupsd.conf, and the scheduler told to read it again.
conf=/etc/cups/cupsd.conf
begin="# BEGIN pellanor policy (added by the package pellanor; removed when it is purged)"
end="# END pellanor policy"

# Writes cupsd.conf anew, without our block, then with the lines of standard input after it
# (none: the block is only removed). Owner and mode stay; the file is replaced at once.
rewrite_policy_block() {
  tmp=$(mktemp "$conf.pellanor.XXXXXX")
  sed "/^$begin\$/,/^$end\$/d" "$conf" >"$tmp"
  cat >>"$tmp"
  chmod --reference="$conf" "$tmp"
  chown --reference="$conf" "$tmp"
  mv "$tmp" "$conf"
}

# Without a running scheduler there is nothing to tell.
reload_scheduler() {
  if [ -d /run/systemd/system ]; then
    systemctl try-reload-or-restart cups.service >/dev/null 2>&1 || true
  elif [ -x /etc/init.d/cups ]; then
    invoke-rc.d cups force-reload >/dev/null 2>&1 || true
  fi
}
