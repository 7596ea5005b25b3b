# Shared by tools/setup, tools/demo and tools/test (sourced, not run): each step writes its
# full output to one log file under build/logs/ and shows one line on the terminal with what
# it does and how long it took; a failed step shows the last lines of the log and its path.

steps_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
steps_log=""
steps_started=0
steps_what=""

# steps_open NAME: the log for this run is build/logs/NAME.log, emptied.
steps_open() {
  mkdir -p "$steps_here/build/logs"
  steps_log="$steps_here/build/logs/$1.log"
  : >"$steps_log"
}

steps_log_path() { printf '%s\n' "${steps_log#"$PWD"/}"; }

# A plain line of the story, on the terminal and in the log.
say() {
  printf '%s\n' "$*"
  printf '%s\n' "$*" >>"$steps_log"
}

steps_duration() {
  local seconds=$1
  if ((seconds < 60)); then
    printf '%d s' "$seconds"
  else
    printf '%d min %02d s' $((seconds / 60)) $((seconds % 60))
  fi
}

step_begin() {
  steps_what=$1
  steps_started=$SECONDS
  printf '\n==> %s\n' "$steps_what" >>"$steps_log"
  printf '  %s ...' "$steps_what"
}

# step_progress TEXT: on a terminal, the step's line shows TEXT after its name.
step_progress() {
  [[ -t 1 ]] || return 0
  printf '\r\033[K  %s ... %s' "$steps_what" "$1"
}

# step_end [RESULT]: finishes the step's line with RESULT (default "done") and the time.
step_end() {
  local result=${1:-done}
  [[ -t 1 ]] && printf '\r\033[K  %s ...' "$steps_what"
  printf ' %s (%s)\n' "$result" "$(steps_duration $((SECONDS - steps_started)))"
}

# step_fail [WHY]: finishes the step's line as failed, shows the end of the log and exits.
step_fail() {
  step_end "FAILED${1:+: $1}"
  printf '\nThe last lines of the log:\n'
  tail -n 25 "$steps_log" | sed 's/^/  | /'
  printf '\nThe full output is in %s\n' "$steps_log"
  exit 1
}

# step WHAT COMMAND...: runs the command with its output in the log.
step() {
  step_begin "$1"
  shift
  if "$@" >>"$steps_log" 2>&1; then step_end; else step_fail; fi
}

# A bar of 20 characters for a percentage.
steps_bar() {
  local filled=$(($1 / 5)) bar
  printf -v bar '%*s' "$filled" ''
  bar=${bar// /#}
  printf '[%-20s] %3d%%' "$bar" "$1"
}
