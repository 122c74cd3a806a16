#!/usr/bin/env bash
# The login window's cost per progress message under wine, against status messages that always redraw
# the progress line. Usage: bench/progress_bench.sh [MESSAGES]   (default 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KF_BUILD_DIR:-build}"
./tools/setup.sh >/dev/null
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target progress_bench >/dev/null
build=$(cd "$build" && pwd)
trap '"$build/wine-env.sh" stop bench-progress' EXIT
export KF_WINE_SLOT=bench-progress
"$build/wine-env.sh" slot bench-progress >/dev/null
"$build/wine-run.sh" "$build/bin/progress_bench.exe" "${1:-20000}" 2>/dev/null | grep -v '^0[0-9a-f]*:'
