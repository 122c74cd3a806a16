#!/usr/bin/env bash
# Fuzzes each reader of untrusted bytes or text for SECONDS (default 600) with libFuzzer, ASan and UBSan,
# starting from seed corpora (the publisher makes those of the formats). Prints each target's run count.
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]
#   (targets: container manifest package bridge path version url report machine_text url_rules)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=(container manifest package bridge path version url report machine_text url_rules)
[ $# -gt 0 ] && targets=("$@")
./tools/setup.sh >/dev/null
build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKF_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" >/dev/null
native=build-fuzz-tools
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -G Ninja -DKF_SANITIZE=OFF >/dev/null
cmake --build "$native" --target kf_publish >/dev/null

# Seeds: a small published game, its manifests, payloads and package.
seeds="$build/seeds"
if [ ! -d "$seeds/package" ]; then
  game="$build/seed-game"
  rm -rf "$game" "$seeds" && mkdir -p "$game/data/sub" "$game/中文目录" "$seeds"/{container,manifest,package}
  printf 'hello' >"$game/data/a.txt"
  head -c 3000 /dev/zero | tr '\0' 'x' >"$game/data/sub/big.txt"
  : >"$game/data/sub/empty.dat"
  printf '\x89PNG' >"$game/中文目录/图片.png"
  "$native/bin/kf_publish" --game "$game" --out "$build/seed-out" --resinfover 1.0.0.1 --pack pack0001 \
    --manifest1 main0001 --manifest2 plus0001 --special '*.dat' >/dev/null
  cp "$build"/seed-out/zuReleasePack/* "$seeds/package/"
  cp tests/fixtures/formats/package.bin "$seeds/package/golden"
  i=0
  while IFS= read -r -d '' file; do cp "$file" "$seeds/container/$i"; i=$((i + 1)); done \
    < <(find "$build/seed-out" -type f ! -name '*.ini' ! -path '*Pack*' -print0)
  cp tests/fixtures/formats/manifest.bin "$seeds/container/golden"
  python3 - "$seeds" "$build/seed-out" <<'PY'
import os, sys, zlib
seeds, published = sys.argv[1], sys.argv[2]
for folder in ("zuRelease",):
    for name in os.listdir(os.path.join(published, folder)):
        data = open(os.path.join(published, folder, name), "rb").read()
        open(os.path.join(seeds, "manifest", name), "wb").write(zlib.decompress(data[8:]))
golden = open("tests/fixtures/formats/manifest.bin", "rb").read()
open(os.path.join(seeds, "manifest", "golden"), "wb").write(zlib.decompress(golden[8:]))
PY
fi
# Seeds for the URL rules: a flags byte, the launcher's kinds of URL, a line break, a document's URL.
if [ ! -d "$seeds/url_rules" ]; then
  mkdir -p "$seeds/url_rules"
  i=0
  for url in 'http://www.kivo.example/zu2/gamelogin?loginType=100&f_ip=1.2.3.4:80&debugmode=1' \
    'HTTPS://u:p@Portal.kivo.example:443/x?loginType=4&f_ip=h' 'http://[::1]:8080/setup.exe' 'about:blank'; do
    for flags in '\x01' '\x03' '\x04' '\x09'; do
      printf "$flags%s\nhttp://www.kivo.example/\\@evil\"" "$url" >"$seeds/url_rules/$i"
      i=$((i + 1))
    done
  done
fi
# Seeds of the text readers: typical inputs, with 0x1E between the pieces a target reads apart.
if [ ! -d "$seeds/machine_text" ]; then
  mkdir -p "$seeds"/{bridge,path,version,url,report,machine_text}
  printf '{"thirdlogin":"a","loginaccount":"b","gameurl":"c"}' >"$seeds/bridge/result"
  printf '101' >"$seeds/bridge/command"
  printf '/* c */ {"a":[{"b":[1, "[\\"]"]}], // x\n"loginaccount":"\\u73a9"}' >"$seeds/bridge/nested"
  printf 'data/sub/a.txt' >"$seeds/path/plain"
  printf '中文目录/图片.png' >"$seeds/path/chinese"
  printf 'data/LPT\xc2\xb9.log/nul.txt/../x' >"$seeds/path/devices"
  printf 'var miniver = "1.0.0.1";\n' >"$seeds/version/verjs"
  printf '\n"1-2:3"\r\n' >"$seeds/version/betaver"
  printf '3.0.0.0\x1e2999-3001,3000\x1e127.0.0.1:81;http://h2/zu' >"$seeds/version/pieces"
  printf 'h:81/login/init_token_v3?forward=http://h/p?a=1&b=2\x1eforward' >"$seeds/url/token"
  printf 'http://w/zu2/gamelogin?loginType=100&f_ip=1.2.3.4;h&server_id=7\x1eserver_id' >"$seeds/url/gamelogin"
  printf 'Reruzidu\x1edusk\x1e0123456789ABCDEF0123456789ABCDEF\x1ed41d8cd98f00b204e9800998ecf8427e\x1e2026-12-12 08:30:00\x1e2026-12-12' \
    >"$seeds/report/counting"
  printf '玩家 a&b\x1e9#1\x1er+f%%\x1eu=1\x1eweibo\x1e' >"$seeds/report/odd"
  python3 - "$seeds/machine_text" <<'PY'
import struct, sys
out = sys.argv[1]
identify = bytearray(512)
serial = b"  WD-WCC4N1234567   "
for i in range(10):  # words 10-19, each word's high byte first
    identify[20 + 2 * i] = serial[2 * i + 1]
    identify[21 + 2 * i] = serial[2 * i]
identify[54] = ord("W")
open(f"{out}/identify", "wb").write(identify)
descriptor = bytearray(40)
descriptor[24:28] = struct.pack("<I", 40)
open(f"{out}/descriptor", "wb").write(descriptor + b"2020202057443132333435360000")
open(f"{out}/media", "wb").write(bytes(16) + b"".join(bytes([c, 0, 0, 0]) for c in b"S3R1AL") + bytes(4))
open(f"{out}/ide", "wb").write(bytes([1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0]) + identify + bytes(512 * 7))
open(f"{out}/address", "wb").write(bytes([0x52, 0x54, 0x00, 0x12, 0x34, 0x56]))
PY
fi
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz_$target.log"
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
    "$corpus" "$seeds/$target" >"$log" 2>&1 || { echo "fuzz_$target FAILED: see $log"; tail -40 "$log"; exit 1; }
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  echo "fuzz_$target: $runs runs in ${seconds}s, no finding; corpus $(ls "$corpus" | wc -l) inputs"
done
