#!/usr/bin/env bash
# Starts the launcher under wine on a virtual display, asks it for the game window as another program
# would (message 1224), and saves a screenshot of that window maximised. Wine here has no HTML engine,
# so its page area stays blank.
# Usage: tools/game_window_shot.sh [OUTPUT.png]   (default: build/game-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh >/dev/null
build="${KF_BUILD_DIR:-build}"
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target KivoFerry winctl >/dev/null
build=$(cd "$build" && pwd)
out="${1:-$build/game-window.png}"
export KF_WINE_SLOT=game-window-shot
"$build/wine-env.sh" slot game-window-shot >/dev/null
trap '"$build/wine-env.sh" stop game-window-shot' EXIT
winctl() { "$build/wine-run.sh" "$build/bin/winctl.exe" "$@" >/dev/null; }
"$build/wine-run.sh" "$build/bin/KivoFerry.exe" &
launcher=$!
winctl wait KivoFerry 60
winctl post KivoFerry 1224
sleep 2  # the window has no event a script can wait for once it is shown; this is a picture, not a test
DISPLAY=$("$build/wine-env.sh" display game-window-shot) import -window root "$out"
# Closing would ask the player first: the slot's wine server ends the launcher instead.
"$build/wine-env.sh" stop game-window-shot
wait "$launcher" 2>/dev/null || true
echo "screenshot: $out"
