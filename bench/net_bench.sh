#!/usr/bin/env bash
# Download throughput under wine: the downloader against a bare WinINet loop, and curl natively, all
# from the reference operator server on loopback. Usage: bench/net_bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-3}"
build="${KF_BUILD_DIR:-build}"
./tools/setup.sh >/dev/null
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target net_bench >/dev/null
build=$(cd "$build" && pwd)

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  "$build/wine-env.sh" stop bench-net
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www/small" "$work/out"
head -c $((256 << 20)) /dev/urandom >"$work/www/big.bin"
for i in $(seq 0 1999); do head -c 4096 /dev/urandom >"$work/www/small/$i.bin"; done
python3 tools/operator/operator_server.py --port-file "$work/port" --root "$work/www" >/dev/null 2>&1 &
server_pid=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
base="http://127.0.0.1:$(cat "$work/port")"
export KF_WINE_SLOT=bench-net
"$build/wine-env.sh" slot bench-net >/dev/null

times=()
for _ in $(seq "$rounds"); do
  times+=("$(curl -s -o "$work/out/curl.bin" -w '%{time_total}' "$base/big.bin")")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
echo "curl (native) big file: $(python3 -c "print('%.1f MiB/s' % (256 / $median))")"
"$build/wine-run.sh" "$build/bin/net_bench.exe" "$base" "$rounds" "Z:${work//\//\\}\\out"
