#!/usr/bin/env bash
# Installs what is needed, builds the launcher and runs its main job under wine against the local
# reference operator serving a generated sample game: the launcher starts normally and shows its
# windows; the player's sign-in on the login page is played by a small driver that navigates the login
# window to the game-login URL; from there the launcher updates the game from its package, starts the
# (stub) game client and closes. Screenshots are taken at the error page (wine here cannot render the
# page), mid-update and when the game starts. Runs on a virtual display of its own, or on yours with
# KF_DEMO_DISPLAY=1.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
build="${KF_BUILD_DIR:-build}"
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target kf_launcher_driver winctl kf_stub native
build=$(cd "$build" && pwd)
out="$build/demo"
rm -rf "$out" && mkdir -p "$out/markers"

server=""
# The demo's own wine slot: nothing it leaves behind reaches the tests' slots.
export KF_WINE_SLOT=demo
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  "$build/wine-env.sh" stop demo
  return 0
}
trap cleanup EXIT
"$build/wine-env.sh" slot demo >/dev/null
display=$("$build/wine-env.sh" display demo)
if [ "${KF_DEMO_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  export KF_WINE_DISPLAY="$DISPLAY"
  display="$DISPLAY"
fi
win() { echo "Z:${1//\//\\}"; }

# The operator: a sample game published as package and manifests, served with its login pages.
game="$out/game"
mkdir -p "$game/zuRelease" "$game/data/sub" "$game/中文目录" "$out/www/swf/config_as" "$out/install" "$out/roaming"
cp "$build/bin/kf_stub.exe" "$game/zuRelease/zu.exe"
for i in $(seq 1 8); do head -c 1M /dev/urandom >"$game/data/pak$i.bin"; done
for i in $(seq 1 8); do head -c 1M < <(yes "sample text $i") >"$game/data/sub/text$i.txt"; done
printf '\x89PNG sample' >"$game/中文目录/图片.png"
"$build/native/bin/kf_publish" --game "$game" --out "$out/www" --resinfover 1.0.0.1 --pack demo20261212 \
  --manifest1 main20261212 --manifest2 plus20261212 --miniver "$out/www/miniver_vdemo20261212.ini" >/dev/null
echo "beta-:2741" >"$out/www/swf/config_as/betaVer.txt"
python3 tools/operator/operator_server.py --port-file "$out/port" --root "$out/www" >"$out/server.log" 2>&1 &
server=$!
while [ ! -s "$out/port" ]; do sleep 0.1; done
host="127.0.0.1:$(cat "$out/port")"
login="http://$host/zu2/gamelogin?loginType=100&f_ip=$host&miniver=demo20261212&server_id=1&account=demo"
echo "Reference operator on http://$host/ (login page /zu2/launcher)"
echo "Game-login URL: $login"

# The launcher, with the driver pausing at each moment worth a screenshot.
"$build/wine-run.sh" "$build/bin/kf_launcher_driver.exe" "$(win "$out/install")\\." "$(win "$out/roaming")\\." \
  "$host" "$login" "$(win "$out/markers")\\." >"$out/driver.log" 2>&1 &
driver=$!
for moment in error-page mid-update game-started; do
  for _ in $(seq 1 600); do [ -e "$out/markers/$moment" ] || ! kill -0 "$driver" 2>/dev/null && break; sleep 0.1; done
  if [ -e "$out/markers/$moment" ]; then
    sleep 0.3
    DISPLAY="$display" import -window root "$out/$moment.png"
    touch "$out/markers/$moment.done"
  fi
done
set +e
wait "$driver"
code=$?
set -e

echo
grep -E '^(login window|update and launch|launcher exit code):' "$out/driver.log" || true
client="$out/install/client"
if [ -d "$client" ]; then
  echo "Installed: $(find "$client" -type f ! -name '*.log' | wc -l) files, $(du -sb "$client" | cut -f1) bytes in $client"
fi
for _ in $(seq 1 40); do [ -s "$client/zuRelease/zu.exe.log" ] && break; sleep 0.25; done
echo "Game client started as: $(cat "$client/zuRelease/zu.exe.log" 2>/dev/null || echo '(not started)')"
echo "Screenshots:"
for moment in error-page mid-update game-started; do
  [ -e "$out/$moment.png" ] && echo "  $out/$moment.png"
done
exit "$code"
