#!/usr/bin/env bash
# Installs what is needed, builds the launcher and runs it under wine: on a virtual display of its own
# (or on yours with KF_DEMO_DISPLAY=1), takes a screenshot of its windows and closes it.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
build="${KF_BUILD_DIR:-build}"
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target KivoFerry winctl
build=$(cd "$build" && pwd)
out="$build/demo"
mkdir -p "$out"

if [ "${KF_DEMO_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  "$build/wine-env.sh" start
  trap '"$build/wine-env.sh" stop' EXIT
fi
run() { "$build/wine-run.sh" "$@"; }

started=$(date +%s%3N)
run "$build/bin/KivoFerry.exe" &
launcher=$!
run "$build/bin/winctl.exe" wait KivoFerry 30
shown=$(date +%s%3N)
sleep 1
display=$(cat "$build/wine/display" 2>/dev/null || echo "$DISPLAY")
DISPLAY="$display" import -window root "$out/launcher.png"
run "$build/bin/winctl.exe" close KivoFerry
set +e
wait "$launcher"
code=$?
set -e
echo
echo "KivoFerry.exe came into view within $((shown - started)) ms and exited with code $code."
echo "Screenshot: $out/launcher.png"
exit "$code"
