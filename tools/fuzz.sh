#!/usr/bin/env bash
# Fuzzes each reader of untrusted bytes for SECONDS (default 600) with libFuzzer, ASan and UBSan,
# starting from a seed corpus that the publisher makes. Prints each target's run count.
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]   (targets: container manifest package url_rules)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=(container manifest package url_rules)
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
    --manifest1 main0001 --manifest2 spec0001 --special '*.dat' >/dev/null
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
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz_$target.log"
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
    "$corpus" "$seeds/$target" >"$log" 2>&1 || { echo "fuzz_$target FAILED: see $log"; tail -40 "$log"; exit 1; }
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  echo "fuzz_$target: $runs runs in ${seconds}s, no finding; corpus $(ls "$corpus" | wc -l) inputs"
done
