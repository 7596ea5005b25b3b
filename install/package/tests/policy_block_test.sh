#!/usr/bin/env bash
# The maintainer scripts' edits of cupsd.conf, over a table of files as administrators and
# cupsctl leave them: our block is found by its policy, replaced or removed, and every other
# byte of the file stays.
# Usage: policy_block_test.sh SCHEDULER_POLICY_SH (the configured one, with the policy's text)
set -uo pipefail
functions=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PELLANOR_CUPSD_CONF=$scratch/cups/cupsd.conf
mkdir -p "$scratch/cups"
# shellcheck source=/dev/null
. "$functions"
failures=0
fail() { echo "FAIL: $*"; failures=1; }

policy_text >"$scratch/policy"
: >"$scratch/none"
printf '<Policy pellanor>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n' >"$scratch/older"
admin_head=$'# the administrator\'s own comment\nLogLevel warn\nMaxJobs 100\n'
admin_tail=$'<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\nBrowsing No'

# Runs rewrite_policy_block with BLOCK on a cupsd.conf of CONTENT; checks its exit code and
# that the file then is EXPECTED.
check() {
  local name=$1 content=$2 block=$3 want_code=$4 expected=$5 code=0
  printf '%s' "$content" >"$PELLANOR_CUPSD_CONF"
  rewrite_policy_block "$scratch/$block" 2>"$scratch/stderr" || code=$?
  [[ $code == "$want_code" ]] || fail "$name: exit code $code, not $want_code ($(cat "$scratch/stderr"))"
  cmp -s "$PELLANOR_CUPSD_CONF" <(printf '%s' "$expected") ||
    fail "$name: the file became:"$'\n'"$(cat -A "$PELLANOR_CUPSD_CONF")"$'\n'"not:"$'\n'"$(printf '%s' "$expected" | cat -A)"
}

policy=$(cat "$scratch/policy")$'\n'
older=$(cat "$scratch/older")$'\n'
marked_older=$'# BEGIN pellanor policy (added by the package pellanor; removed when it is purged)\n'$older$'# END pellanor policy\n'
without_end_marker=$'# BEGIN pellanor policy (added by the package pellanor; removed when it is purged)\n'$policy

#     name                                   cupsd.conf                                             block   code  expected
check "no block: appended"                   "$admin_head$admin_tail"$'\n'                          policy  0     "$admin_head$admin_tail"$'\n'"$policy"
check "no final newline: own line"           "$admin_head$admin_tail"                               policy  0     "$admin_head$admin_tail"$'\n'"$policy"
check "the same block again: unchanged"      "$admin_head$policy$admin_tail"                        policy  1     "$admin_head$policy$admin_tail"
check "an older block: in its place"         "$admin_head$older$admin_tail"                         policy  0     "$admin_head$policy$admin_tail"
check "older markers: gone with the block"   "$admin_head$marked_older$admin_tail"                  policy  0     "$admin_head$policy$admin_tail"
check "missing end marker: the rest stays"   "$without_end_marker$admin_head$admin_tail"            policy  0     "$policy$admin_head$admin_tail"
check "comments dropped by cupsctl"          "$admin_head$older$admin_tail"$'\n'                    policy  0     "$admin_head$policy$admin_tail"$'\n'
check "duplicate blocks: one stays"          "$admin_head$older$admin_tail"$'\n'"$older"            policy  0     "$admin_head$policy$admin_tail"$'\n'
check "name in other letter case"            "$admin_head<policy PELLANOR>"$'\n</Policy>\n'"$admin_tail" policy 0   "$admin_head$policy$admin_tail"
check "a blank before >"                     "$admin_head<Policy pellanor >"$'\n</Policy>\n'"$admin_tail" policy 0   "$admin_head$policy$admin_tail"
check "comments after the lines"             "$admin_head<Policy pellanor> # note"$'\n</Policy>  # end\n'"$admin_tail" policy 0 "$admin_head$policy$admin_tail"
check "purge: those forms go too"            "$admin_head<Policy  pellanor	>#x"$'\n</Policy>#y\n'"$admin_tail" none 0 "$admin_head$admin_tail"
check "another policy's name: stays"         "$admin_head<Policy pellanor2 >"$'\n</Policy>\n'       none    1     "$admin_head<Policy pellanor2 >"$'\n</Policy>\n'
check "</Policy > is no end for cupsd"       "$admin_head<Policy pellanor>"$'\n</Policy >\n'"$admin_tail" policy 2 "$admin_head<Policy pellanor>"$'\n</Policy >\n'"$admin_tail"
check "no </Policy>: left alone"             "$admin_head<Policy pellanor>"$'\n'"$admin_tail"       policy  2     "$admin_head<Policy pellanor>"$'\n'"$admin_tail"
check "purge: block and our comments go"     "$admin_head$policy$admin_tail"                        none    0     "$admin_head$admin_tail"
check "purge: duplicates go"                 "$older$admin_head$older$admin_tail"                   none    0     "$admin_head$admin_tail"
check "purge without a block: unchanged"     "$admin_head$admin_tail"                               none    1     "$admin_head$admin_tail"
check "an older version's comments go"      "$admin_head"$'# Printers on Pellanor\'s port (older words)\n# more\n'"$older$admin_tail" policy 0 "$admin_head$policy$admin_tail"
check "an admin's comment before ours stays" $'# mine\n'"$policy$admin_tail"                          none    0     $'# mine\n'"$admin_tail"
check "an admin's line like ours stays"      $'# END pellanor\n'"$admin_tail"                       none    1     $'# END pellanor\n'"$admin_tail"

# A cupsd.conf that is a link stays a link; the file it names is edited, its mode kept.
mkdir -p "$scratch/etc-real"
printf '%s' "$admin_head" >"$scratch/etc-real/cupsd.conf"
chmod 640 "$scratch/etc-real/cupsd.conf"
rm -f "$PELLANOR_CUPSD_CONF"
ln -s ../etc-real/cupsd.conf "$PELLANOR_CUPSD_CONF"
rewrite_policy_block "$scratch/policy" || fail "link: the block was not written"
[[ -L $PELLANOR_CUPSD_CONF ]] || fail "link: cupsd.conf is no longer a link"
cmp -s "$scratch/etc-real/cupsd.conf" <(printf '%s' "$admin_head$policy") || fail "link: the named file is not edited"
[[ $(stat -c %a "$scratch/etc-real/cupsd.conf") == 640 ]] || fail "link: the mode changed"

# Purge leaves no printer with a policy the scheduler would not know (a stopped scheduler:
# its files are changed; another printer's policy stays).
rm -f "$PELLANOR_CUPSD_CONF"
printf '<Printer Office>\nOpPolicy pellanor\nDeviceURI pellanor:/Pella\n</Printer>\n<Printer Other>\nOpPolicy mine\n</Printer>\n' \
  >"$scratch/cups/printers.conf"
lpstat() { echo "scheduler is not running"; }
scheduler_runs() { return 1; }
PELLANOR_SCHEDULER_WAIT=0 reset_printer_policies
cmp -s "$scratch/cups/printers.conf" \
  <(printf '<Printer Office>\nOpPolicy default\nDeviceURI pellanor:/Pella\n</Printer>\n<Printer Other>\nOpPolicy mine\n</Printer>\n') ||
  fail "printers.conf: $(cat "$scratch/cups/printers.conf")"
exit $failures
