#!/usr/bin/env bash
# The update road against the reference operator, under wine: a first install of a published game of
# about 300 MiB and an incremental update of 2,000 changed small files, each against the same transfer
# done by a bare two-thread WinINet loop, and a first install whose package is cut at 90% (what the
# resumed download fetches again), and a first install from a signed tree with the operator's key (the
# package signature's check). Prints wall times, the update's peak memory and the ratios.
# Usage: bench/road_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KF_BUILD_DIR:-build}"
./tools/setup.sh >/dev/null
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target kf_update_runner net_bench kf_stub native >/dev/null
build=$(cd "$build" && pwd)
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server"; "$build/wine-env.sh" stop bench-road; rm -rf "$work"' EXIT

game="$work/game"
mkdir -p "$game/zuRelease" "$game/big" "$game/small" "$work/www" "$work/prog" "$work/roaming" "$work/bare"
cp "$build/bin/kf_stub.exe" "$game/zuRelease/zu.exe"
for i in $(seq 1 75); do head -c 2M /dev/urandom >"$game/big/r$i.bin"; done
for i in $(seq 1 75); do head -c 2M < <(yes "compressible content $i") >"$game/big/t$i.txt"; done
for i in $(seq 1 2000); do head -c 4096 /dev/urandom >"$game/small/s$i.bin"; done
echo "game: $(du -sh "$game" | cut -f1), $(find "$game" -type f | wc -l) files"

publish() {  # pack manifest1
  "$build/native/bin/kf_publish" --game "$game" --out "$work/www" --resinfover 1.0.0.1 --pack "$1" \
    --manifest1 "$2" --manifest2 spec0001 --miniver "$work/www/miniver_v$1.ini" >/dev/null
}
publish pack0001 main0001
mkdir -p "$work/www/swf/config_as" && echo "beta-:2741" >"$work/www/swf/config_as/betaVer.txt"
python3 tools/operator/operator_server.py --port-file "$work/port" --root "$work/www" >/dev/null 2>&1 &
server=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
host="127.0.0.1:$(cat "$work/port")"
export KF_WINE_SLOT=bench-road
"$build/wine-env.sh" slot bench-road >/dev/null
win() { echo "Z:${1//\//\\}"; }
run_update() {  # miniver
  "$build/wine-run.sh" "$build/bin/kf_update_runner.exe" "$(win "$work/prog")\\." "$(win "$work/roaming")\\." \
    "$host" "http://$host/game?loginType=100&f_ip=$host&miniver=$1&server_id=1" | grep '^update:'
}
bare() {  # list file
  "$build/wine-run.sh" "$build/bin/net_bench.exe" fetch "$(win "$1")" "$(win "$work/bare")" | grep '^bare'
}

install=$(run_update pack0001)
echo "first install:      $install"
echo "http://$host/zuReleasePack/$(ls "$work/www/zuReleasePack")" >"$work/package.list"
bare_install=$(bare "$work/package.list")
echo "bare package fetch: $bare_install"

for i in $(seq 1 2000); do head -c 4096 /dev/urandom >"$game/small/s$i.bin"; done
publish pack0002 main0002
(cd "$work/www" && find small -type f -newer "$work/package.list" | sed "s|^|http://$host/|") >"$work/changed.list"
incremental=$(run_update pack0002)
echo "incremental update: $incremental ($(wc -l <"$work/changed.list") changed files)"
bare_incremental=$(bare "$work/changed.list")
echo "bare fetch of them: $bare_incremental"
# A first install again, the package cut at 90% on its first request: the rest comes with a Range request.
package2=zuReleasePack/zu.zippack0002
echo "fault=cutwhole-90" >"$work/www/$package2.fault"
rm -rf "$work/prog" "$work/roaming" && mkdir -p "$work/prog" "$work/roaming"
resumed=$(run_update pack0002)
echo "cut at 90%, resumed: $resumed"
python3 - "http://$host/__log" "$package2" "$(stat -c %s "$work/www/$package2")" <<'PY'
import json, sys, urllib.request
log, path, size = json.load(urllib.request.urlopen(sys.argv[1])), sys.argv[2], int(sys.argv[3])
ranges = [r["headers"].get("Range", "") for r in log if r["path"].endswith(path)]
again = sum(size - int(r[6:-1]) for r in ranges if r)
print("package %d bytes; requests %s; fetched again after the cut: %d bytes = %.1f%% (target <= 12%%)"
      % (size, ranges, again, 100.0 * again / size))
PY
# The same first install from a signed tree, by a launcher with the key: what checking the package's
# signature (its SHA-256 read from disk and one ECDSA check) costs.
rm -f "$work/www/$package2.fault"
"$build/native/bin/kf_publish" --new-key "$work/keys" >/dev/null
"$build/native/bin/kf_publish" --out "$work/www" --sign-key "$work/keys/operator.key" \
  --miniver "$work/www/miniver_vpack0002.ini" >/dev/null
rm -rf "$work/prog" "$work/roaming" && mkdir -p "$work/prog" "$work/roaming"
signed=$(KF_OPERATOR_KEY=$(cat "$work/keys/operator.pub") run_update pack0002)
echo "signed first install: $signed"
echo "package signature: $(find "$work/roaming" -name Ferry.log -exec grep -ah 'zu.zip.* holds' {} + | sed 's/.*holds, //')"
python3 - "$install" "$bare_install" "$incremental" "$bare_incremental" <<'PY'
import re, sys
ms = lambda text: float(re.search(r"(\d+) ms", text).group(1))
print("first install / bare package fetch: %.2f (the install also unpacks and writes 300 MiB)" % (ms(sys.argv[1]) / ms(sys.argv[2])))
print("incremental update / bare fetch of the changed files: %.2f" % (ms(sys.argv[3]) / ms(sys.argv[4])))
PY
