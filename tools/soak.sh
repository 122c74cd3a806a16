#!/usr/bin/env bash
# Runs the whole test suite RUNS times (default 10) under a mixed load that it starts and stops itself
# (processor, disk, memory and file-system workers), then prints each failing test case with how often it
# failed. A suite that passes here passes on a busy machine. Not part of the test command: it takes a while.
#   tools/soak.sh [RUNS]          KF_BUILD_DIR picks the build folder (default: build)
#   KF_SOAK_LOAD=0 tools/soak.sh  the same runs without the load
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-10}"
build="${KF_BUILD_DIR:-build}"
./tools/setup.sh >/dev/null
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" >/dev/null
logs="$build/soak"
rm -rf "$logs" && mkdir -p "$logs"

load=()
stop_load() {
  local pid
  for pid in "${load[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load[@]}"; do wait "$pid" 2>/dev/null || true; done
  load=()
  "$build/wine-env.sh" stop soak-load >/dev/null 2>&1 || true
  return 0
}
trap stop_load EXIT
if [ "${KF_SOAK_LOAD:-1}" != 0 ]; then
  cores=$(nproc)
  # Busy loops alone do not shake the suite loose: page-cache pressure, synchronous disk writes, process
  # churn and other wine programs starting and ending do, as on a machine that builds or runs other
  # programs beside the tests.
  stress-ng --cpu "$cores" --cpu-load 80 --io 1 --hdd 1 --hdd-bytes 256M --vm 1 --vm-bytes 20% \
    --fork 1 --temp-path "$logs" --timeout 0 --quiet >"$logs/load.log" 2>&1 &
  load+=($!)
  # Another wine program started again and again, with a wine server of its own.
  (
    export KF_WINE_SLOT=soak-load
    while :; do "$build/wine-run.sh" "$build/bin/kf_stub.exe" >/dev/null 2>&1; done
  ) &
  load+=($!)
  echo "load: stress-ng with $cores processor workers at 80%, disk, memory and process churn; a wine program restarting in a loop"
fi

passed=0
for run in $(seq 1 "$runs"); do
  start=$(date +%s)
  if (cd "$build" && ctest --output-on-failure -j3) >"$logs/run$run.log" 2>&1; then
    passed=$((passed + 1))
    verdict=passed
  else
    verdict=FAILED
  fi
  echo "run $run/$runs: $verdict in $(($(date +%s) - start)) s"
done
stop_load

echo "$passed of $runs runs passed"
# A failing case is named by its test framework ("[  FAILED  ] Suite.Case"), or by ctest when the
# program gave no case (a crash, a timeout, a script).
failures=$(for run in $(seq 1 "$runs"); do
  log="$logs/run$run.log"
  {
    # No match is the good case: grep's status 1 must not end the script.
    { grep -hoE '^\[  FAILED  \] [A-Za-z0-9_]+\.[A-Za-z0-9_/]+' "$log" || true; } | sed 's/^\[  FAILED  \] //'
    sed -n '/The following tests FAILED:/,$p' "$log" | { grep -oE '^[[:space:]]+[0-9]+ - [^ ]+ \([^)]*\)' || true; } |
      sed -E 's/^[[:space:]]+[0-9]+ - //'
  } | sort -u
done | sort | uniq -c | sort -rn)
if [ -n "$failures" ]; then
  echo "failures (runs failed, test):"
  echo "$failures"
fi
echo "logs: $logs"
[ "$passed" = "$runs" ]
