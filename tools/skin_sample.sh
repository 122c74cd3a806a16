#!/usr/bin/env bash
# Builds and shows the skin's sample form under wine on a virtual display and saves a screenshot.
# Usage: tools/skin_sample.sh [OUTPUT.png]   (default: build/skin-sample.png)
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh >/dev/null
build="${KF_BUILD_DIR:-build}"
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target kf_skin_sample winctl >/dev/null
build=$(cd "$build" && pwd)
out="${1:-$build/skin-sample.png}"
export KF_WINE_SLOT=skin-sample
"$build/wine-env.sh" slot skin-sample >/dev/null
trap '"$build/wine-env.sh" stop skin-sample' EXIT
"$build/wine-run.sh" "$build/bin/kf_skin_sample.exe" 6000 &
sample=$!
"$build/wine-run.sh" "$build/bin/winctl.exe" wait KivoSkinSample 30 >/dev/null
sleep 1.5
DISPLAY=$("$build/wine-env.sh" display skin-sample) import -window root "$out"
wait "$sample" || true
echo "screenshot: $out"
