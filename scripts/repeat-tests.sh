#!/usr/bin/env bash
# Runs the whole test suite round after round under three kinds of load, to find the tests
# whose outcome depends on the machine's speed:
#   rest   all cores, nothing else running
#   busy   all cores, beside a busy loop on every core
#   double all cores, beside two busy loops on every core (as on a machine others share)
#   two    pinned to two cores, beside a busy loop on each of them
# Usage: scripts/repeat-tests.sh [BUILD_DIR] [REST_ROUNDS] [BUSY_ROUNDS] [TWO_CORE_ROUNDS]
#                                [DOUBLE_ROUNDS]
# TWO_CORES=2,3 picks the two cores (0,1 unless set).
# Prints, per round, the load and the failing tests with their first failure line, then a
# table of failures per test and condition. Exits 1 when any round failed a test.
set -uo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
REST=${2:-10}
BUSY=${3:-5}
TWO=${4:-5}
DOUBLE=${5:-0}
TWO_CORES=${TWO_CORES:-0,1}
CORES=$(nproc)
LOGS=$(mktemp -d "${TMPDIR:-/tmp}/repeat-tests.XXXXXX")
SUMMARY="$LOGS/failures.tsv"
: >"$SUMMARY"

load() { cut -d' ' -f1-3 /proc/loadavg; }

busy_pids=()
start_busy() { # cpus (a taskset list) or "" for any, count
  local cpus=$1 count=$2
  for _ in $(seq "$count"); do
    if [ -n "$cpus" ]; then
      taskset -c "$cpus" sh -c 'while :; do :; done' &
    else
      sh -c 'while :; do :; done' &
    fi
    busy_pids+=($!)
  done
}
stop_busy() {
  [ ${#busy_pids[@]} -gt 0 ] && kill "${busy_pids[@]}" 2>/dev/null
  wait "${busy_pids[@]}" 2>/dev/null
  busy_pids=()
}
trap stop_busy EXIT

# The failing tests of one ctest log, each with the first line of its output that says why.
first_failures() { # log
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      name = $0; sub(/^.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
      current = ($0 ~ /\*\*\*|Failed|Timeout|Exception/ && $0 !~ /Passed/) ? name : ""
      if (current != "") { order[++n] = current; why[current] = "" }
      if ($0 ~ /Not Run/) { why[current] = "not run (no executable)"; current = "" }
      if ($0 ~ /\*\*\*Timeout/) why[current] = "timed out"
      next
    }
    current != "" && why[current] == "" &&
      /FAIL!|QFATAL|QWARN|Warning|warning:|Segmentation|Aborted|Timeout|Loc: / {
      line = $0; gsub(/\t/, " ", line); why[current] = substr(line, 1, 240)
    }
    END { for (i = 1; i <= n; ++i) printf "%s\t%s\n", order[i], (why[order[i]] == "" ? "(no failure line)" : why[order[i]]) }
  ' "$1"
}

run_round() { # condition, round, taskset cpus ("" for all), jobs
  local condition=$1 round=$2 cpus=$3 jobs=$4 log
  log="$LOGS/$condition-$round.log"
  local started=$SECONDS
  local before
  before=$(load)
  if [ -n "$cpus" ]; then
    (cd "$BUILD_DIR" && taskset -c "$cpus" ctest --output-on-failure -j "$jobs" --timeout 600) >"$log" 2>&1
  else
    (cd "$BUILD_DIR" && ctest --output-on-failure -j "$jobs" --timeout 600) >"$log" 2>&1
  fi
  local summary
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
  printf '%-5s round %2d: %s in %ds (load before %s, after %s)\n' "$condition" "$round" \
    "${summary:-no summary}" $((SECONDS - started)) "$before" "$(load)"
  first_failures "$log" | while IFS=$'\t' read -r test why; do
    printf '      %s: %s\n' "$test" "$why"
    printf '%s\t%s\t%s\n' "$condition" "$test" "$why" >>"$SUMMARY"
  done
}

echo "repeat-tests: $CORES cores, build $BUILD_DIR, logs in $LOGS"
for round in $(seq "$REST"); do run_round rest "$round" "" "$CORES"; done
if [ "$BUSY" -gt 0 ]; then
  start_busy "" "$CORES"
  for round in $(seq "$BUSY"); do run_round busy "$round" "" "$CORES"; done
  stop_busy
fi
if [ "$DOUBLE" -gt 0 ]; then
  start_busy "" $((2 * CORES))
  for round in $(seq "$DOUBLE"); do run_round double "$round" "" "$CORES"; done
  stop_busy
fi
if [ "$TWO" -gt 0 ]; then
  start_busy "$TWO_CORES" 2
  for round in $(seq "$TWO"); do run_round two "$round" "$TWO_CORES" 2; done
  stop_busy
fi

echo
echo "failures per test (rest: $REST rounds, busy: $BUSY, double: $DOUBLE, two cores: $TWO)"
if [ ! -s "$SUMMARY" ]; then
  echo "none"
  exit 0
fi
printf '%-50s %5s %5s %6s %5s  %s\n' test rest busy double two "first failure"
awk -F'\t' '
  { count[$2, $1]++; tests[$2] = 1; if (!($2 in why)) why[$2] = $3 }
  END {
    for (t in tests)
      printf "%-50s %5d %5d %6d %5d  %s\n", t, count[t, "rest"], count[t, "busy"], count[t, "double"], count[t, "two"], why[t]
  }
' "$SUMMARY" | sort
exit 1
