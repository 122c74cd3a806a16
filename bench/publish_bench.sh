#!/usr/bin/env bash
# The operator's publisher, kf_publish.exe, under wine as an operator runs it, on all of this machine's
# processors:
# - a game of 512 MiB (half random, half text, 32 files) against one zlib pass (level 6, one thread)
#   over the same bytes divided by the processors, in the same round (target <= 1.3), with the share
#   of the content hash (the launcher's SHA-256, one thread) shown apart. A machine shared with other
#   sessions gives each session a share of the processors however many threads it runs, so the same
#   pass shared out over the processors (one process each, side by side) and the processor seconds of
#   both are compared too. A publication on one thread gives the same tree byte for byte;
# - an incremental publication of a 1.5 GiB game with one 16 MiB file changed (target <= 5 s); its
#   package and manifests equal a fresh publication's, and --verify finds the tree sound;
# - the peak memory of a publication with a 2 GiB file (target <= 256 MiB): the largest resident set
#   of the process, wine's own libraries included.
# The same first measure for the publisher built natively (without sanitizers), as an operator runs it on
# a Linux machine, against one zlib pass through the same zlib (bench/zlib_pass.py).
# Three rounds of each timing, the medians count. Usage: bench/publish_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KF_BUILD_DIR:-build}"
./tools/setup.sh >/dev/null
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target kf_publish publish_bench >/dev/null
native="$build-native-release"
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKF_SANITIZE=OFF >/dev/null
cmake --build "$native" --target kf_publish >/dev/null
build=$(cd "$build" && pwd) native=$(cd "$native" && pwd)
work=$(mktemp -d)
trap '"$build/wine-env.sh" stop bench-publish; rm -rf "$work"' EXIT
export KF_WINE_SLOT=bench-publish
"$build/wine-env.sh" slot bench-publish >/dev/null
cores=$(nproc)
win() { echo "Z:${1//\//\\}"; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Runs a program; its output goes to $work/out, its processor seconds (user and system) to $work/cpu.
timed() {
  /usr/bin/time -o "$work/time" -f "%U %S" "$@" 2>&1 | grep -v '^[0-9a-f]*:err:' >"$work/out" || true
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/time" >"$work/cpu"
}
run() { timed "$build/wine-run.sh" "$@"; }  # a program of this build under wine, wine's start included
make_game() {  # DIR FILES_PER_KIND: 16 MiB files, random ones and text ones
  mkdir -p "$1/random" "$1/text/sub"
  for i in $(seq 1 "$2"); do
    head -c 16M /dev/urandom >"$1/random/r$i.bin"
    head -c 16M < <(yes "compressible line $i of the generated game, with a little variety: $RANDOM") \
      >"$1/text/sub/t$i.txt"
  done
}
publish() {  # GAME OUT PACK [OPTION...]: prints the seconds the publisher took by its own clock
  local game=$1 out=$2 pack=$3
  shift 3
  run "$build/bin/kf_publish.exe" --game "$(win "$game")" --out "$(win "$out")" --resinfover 1.0.0.1 \
    --pack "$pack" --manifest1 "main$pack" --manifest2 "extra$pack" "$@"
  seconds '^published .*, \([0-9.]*\) s; package .*'
}
seconds() { sed -n "s/$1/\\1/p" "$work/out"; }
pass() {  # KIND GAME: prints the yardstick's seconds
  run "$build/bin/publish_bench.exe" "$1" "$(win "$2")"
  seconds '.*pass: \([0-9.]*\) s.*'
}
native_publish() {  # GAME OUT: the native publisher's seconds by its own clock
  timed "$native/bin/kf_publish" --game "$1" --out "$2" --resinfover 1.0.0.1 --pack pack0001 \
    --manifest1 mainpack0001 --manifest2 extrapack0001
  seconds '^published .*, \([0-9.]*\) s; package .*'
}
native_pass() {  # KIND GAME
  timed python3 bench/zlib_pass.py "$1" "$2"
  seconds '.*pass: \([0-9.]*\) s.*'
}
shared_pass() {  # GAME: the zlib pass shared out over the processors, side by side; the slowest share's seconds
  local k
  for k in $(seq 0 $((cores - 1))); do
    "$build/wine-run.sh" "$build/bin/publish_bench.exe" zlib "$(win "$1")" "$k" "$cores" >"$work/share$k" 2>&1 &
  done
  wait
  cat "$work"/share* | sed -n 's/.*pass: \([0-9.]*\) s.*/\1/p' | sort -n | tail -1
}

echo "== publish against one zlib pass ($cores processors; load average $(cut -d' ' -f1-3 /proc/loadavg))"
make_game "$work/g512" 16
ratios=() shared_ratios=() cpu_ratios=() hashless=() native_ratios=() native_hashless=() native_cpu_ratios=()
for round in 1 2 3; do
  rm -rf "$work/o512" && sync
  zlib=$(pass zlib "$work/g512") zlib_cpu=$(cat "$work/cpu")
  took=$(publish "$work/g512" "$work/o512" pack0001) took_cpu=$(cat "$work/cpu")
  sha=$(pass sha "$work/g512")
  shared=$(shared_pass "$work/g512")
  ratios+=("$(ratio "$took" "$(ratio "$zlib" "$cores")")")
  shared_ratios+=("$(ratio "$took" "$shared")")
  cpu_ratios+=("$(ratio "$took_cpu" "$zlib_cpu")")
  hashless+=("$(ratio "$(awk -v p="$took" -v s="$sha" -v c="$cores" 'BEGIN { print p - s / c }')" "$(ratio "$zlib" "$cores")")")
  echo "round $round: publish ${took} s (${took_cpu} s of processor), zlib pass ${zlib} s (${zlib_cpu} s)," \
    "shared out ${shared} s, sha256 pass ${sha} s: ratio ${ratios[-1]} (${hashless[-1]} without the hash's share)," \
    "${shared_ratios[-1]} against the shared pass, ${cpu_ratios[-1]} in processor seconds"
  rm -rf "$work/n512" && sync
  zlib=$(native_pass zlib "$work/g512") zlib_cpu=$(cat "$work/cpu")
  took=$(native_publish "$work/g512" "$work/n512") took_cpu=$(cat "$work/cpu")
  sha=$(native_pass sha "$work/g512")
  native_ratios+=("$(ratio "$took" "$(ratio "$zlib" "$cores")")")
  native_cpu_ratios+=("$(ratio "$took_cpu" "$zlib_cpu")")
  native_hashless+=("$(ratio "$(awk -v p="$took" -v s="$sha" -v c="$cores" 'BEGIN { print p - s / c }')" "$(ratio "$zlib" "$cores")")")
  echo "  natively: publish ${took} s (${took_cpu} s of processor), zlib pass ${zlib} s, sha256 pass ${sha} s:" \
    "ratio ${native_ratios[-1]} (${native_hashless[-1]} without the hash's share), ${native_cpu_ratios[-1]} in processor seconds"
done
diff -r "$work/o512" "$work/n512" >/dev/null && same="the same tree" || same="A DIFFERENT TREE"
echo "native publication against the one under wine: $same"
one=$(publish "$work/g512" "$work/o512-one" pack0001 --jobs 1)
diff -r "$work/o512" "$work/o512-one" >/dev/null && same="the same tree" || same="A DIFFERENT TREE"
echo "publish on one thread: $one s, $same"
rm -rf "$work/g512" "$work/o512" "$work/o512-one" "$work/n512"

echo "== incremental publish, one 16 MiB file of a 1.5 GiB game changed"
make_game "$work/g1536" 48
echo "first publication: $(publish "$work/g1536" "$work/www" pack0001) s"
incremental=()
for round in 2 3 4; do
  head -c 16M /dev/urandom >"$work/g1536/random/r$round.bin" && sync
  start=$(date +%s%3N)
  took=$(publish "$work/g1536" "$work/www" "pack000$round" --previous "$(win "$work/www")")
  wall=$(( $(date +%s%3N) - start ))
  echo "round $((round - 1)): $took s ($wall ms with wine's start), $(cat "$work/cpu") s of processor;" \
    "$(grep '^published' "$work/out" | sed 's/^published \([^,]*\).*(\(.*unchanged\)).*/\1, \2/')"
  incremental+=("$took")
done
publish "$work/g1536" "$work/fresh" pack0004 >/dev/null
same="the same package and manifests"
for part in zuReleasePack/zu.zippack0004 zuRelease/zu.manifestmain0004 zuRelease/zus.manifestextr0004; do
  cmp -s "$work/www/$part" "$work/fresh/$part" || same="A DIFFERENT $part"
done
run "$build/bin/kf_publish.exe" --verify "$(win "$work/www")"
echo "against a fresh publication: $same; --verify: $(tail -1 "$work/out")"
rm -rf "$work/g1536" "$work/www" "$work/fresh"

echo "== peak memory with a 2 GiB file (1 GiB random, then 1 GiB text)"
mkdir -p "$work/g2g"
{ head -c 1G /dev/urandom; head -c 1G < <(yes "compressible line of a large file"); } >"$work/g2g/large.bin"
/usr/bin/time -o "$work/peak" -f "%M" "$build/wine-run.sh" "$build/bin/kf_publish.exe" --game "$(win "$work/g2g")" \
  --out "$(win "$work/o2g")" --resinfover 1.0.0.1 --pack pack0001 --manifest1 main0001 --manifest2 extra0001 \
  2>&1 | grep '^published'
peak=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/peak")

echo "== results (medians; load average now $(cut -d' ' -f1-3 /proc/loadavg))"
echo "publish / (zlib pass / $cores): $(median "${ratios[@]}") (target <= 1.3);" \
  "without the hash's share $(median "${hashless[@]}")"
echo "native publish / (zlib pass / $cores): $(median "${native_ratios[@]}") (target <= 1.3);" \
  "without the hash's share $(median "${native_hashless[@]}"); in processor seconds $(median "${native_cpu_ratios[@]}")"
echo "publish / the zlib pass shared out over $cores processors: $(median "${shared_ratios[@]}");" \
  "in processor seconds: $(median "${cpu_ratios[@]}")"
echo "incremental publish: $(median "${incremental[@]}") s (target <= 5)"
echo "peak memory with a 2 GiB file: $peak MiB (target <= 256)"
