# Shared by tools/print-stage.sh and install/package/tests/admin_install_scenario.sh (sourced,
# not run): a user's queue "Office" (id 1) as a registry script, the printer mapped to it.
#
# user_queue_script <product key> <printer description> [LPD port [LPD queue]]: with a port,
# the queue prints to that LPD queue ("lp" unless named) on 127.0.0.1, from a reserved source
# port; without, it has no destination.
user_queue_script() {
  local key=$1 printer=$2 port=${3:-} lpd_queue=${4:-lp} destinations=""
  [[ -n $port ]] && destinations=00000001
  cat <<QUEUE
REGEDIT4

[$key]
"HostName"="$(uname -n)"

[$key\\Hosts\\00000001]
@="Loopback"
"Address"="127.0.0.1"
"Timeout"=dword:0000001e

[$key\\Destinations\\00000001]
@="LPD server"
"Host"=dword:00000001
"Protocol"=dword:00000001
"Port"=dword:$(printf '%08x' "${port:-0}")
"IsDynamic"=dword:00000000
"NameValuePairs"="LPDAN_queue_name=$lpd_queue;LPDAN_print_format=preformatted;LPDAN_relax_af_inet=no"

[$key\\Queues\\00000001]
@="Office"
"CopyCount"=dword:00000001
"DestinationType"=dword:00000000
"PrintOptions"=dword:00000000
"Schedule"=dword:00000000
"CurrentDestination"=dword:00000000
"IsDynamic"=dword:00000000
"Protocol"=dword:00000001
"Transformations"=""
"NameValuePairs"=""
"Destinations"="$destinations"

[$key\\Printer Map]
"$printer"=dword:00000001
QUEUE
}
