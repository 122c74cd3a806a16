#!/usr/bin/env bash
# Installs what is needed, builds the launcher and runs it under wine: on a virtual display of its own
# (or on yours with KF_DEMO_DISPLAY=1) it shows the launcher's window and takes a screenshot; then it
# runs the launcher's main job, the resource update, against the local reference operator serving a
# generated sample game: the game is installed from its package and the (stub) game client is started.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
build="${KF_BUILD_DIR:-build}"
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target KivoFerry winctl kf_update_runner kf_stub native
build=$(cd "$build" && pwd)
out="$build/demo"
rm -rf "$out" && mkdir -p "$out"

server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ "${own_display:-0}" = 1 ] && "$build/wine-env.sh" stop
  return 0
}
trap cleanup EXIT
if [ "${KF_DEMO_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  "$build/wine-env.sh" start
  own_display=1
fi
run() { "$build/wine-run.sh" "$@"; }
win() { echo "Z:${1//\//\\}"; }

# 1. The launcher's window.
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

# 2. The main job: a game-login URL brings the game up to date and starts the client.
game="$out/game"
mkdir -p "$game/zuRelease" "$game/data/sub" "$game/中文目录" "$out/www/swf/config_as" "$out/install" "$out/roaming"
cp "$build/bin/kf_stub.exe" "$game/zuRelease/zu.exe"
for i in $(seq 1 8); do head -c 1M /dev/urandom >"$game/data/pak$i.bin"; done
for i in $(seq 1 8); do head -c 1M < <(yes "sample text $i") >"$game/data/sub/text$i.txt"; done
printf '\x89PNG sample' >"$game/中文目录/图片.png"
"$build/native/bin/kf_publish" --game "$game" --out "$out/www" --resinfover 1.0.0.1 --pack demo20261212 \
  --manifest1 main20261212 --manifest2 spec20261212 --miniver "$out/www/miniver_vdemo20261212.ini"
echo "beta-1:0" >"$out/www/swf/config_as/betaVer.txt"
python3 tools/operator/operator_server.py --port-file "$out/port" --root "$out/www" >"$out/server.log" 2>&1 &
server=$!
while [ ! -s "$out/port" ]; do sleep 0.1; done
host="127.0.0.1:$(cat "$out/port")"
login="http://$host/zu2/launcher?loginType=100&f_ip=$host&miniver=demo20261212&server_id=1"
echo
echo "Game-login URL: $login"
set +e
result=$(run "$build/bin/kf_update_runner.exe" "$(win "$out/install")\\." "$(win "$out/roaming")\\." "$host" "$login")
code=$?
set -e
echo "$result" | grep -E '^(update|message):' || true
client="$out/install/client"
echo "Installed: $(find "$client" -type f ! -name '*.log' | wc -l) files, $(du -sb "$client" | cut -f1) bytes in $client"
for _ in $(seq 1 40); do [ -s "$client/zuRelease/zu.exe.log" ] && break; sleep 0.25; done
echo "Game client started as: $(cat "$client/zuRelease/zu.exe.log" 2>/dev/null || echo '(not started)')"
exit "$code"
