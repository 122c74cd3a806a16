#!/usr/bin/env bash
# Publishes a generated game of about 1.9 GiB (half incompressible, half compressible files of 16 MiB,
# and one compressible file of 384 MiB), then measures under wine: the launcher's package install
# against a bare uncompress-and-write loop over the same records, the install's peak working set, and
# CompareWith over two manifests of 100,000 entries.
# Usage: bench/formats_bench.sh [MIB_PER_KIND [BIG_MIB]]   (default 768 and 384: 768 MiB random +
# 768 MiB text + one record of 384 MiB)
set -euo pipefail
cd "$(dirname "$0")/.."
per_kind="${1:-768}"
big_mib="${2:-384}"
build="${KF_BUILD_DIR:-build}"
./tools/setup.sh >/dev/null
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target formats_bench native >/dev/null
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap '"$build/wine-env.sh" stop bench-formats; rm -rf "$work"' EXIT

mkdir -p "$work/game/random" "$work/game/text/sub" "$work/prog" "$work/bare"
files=$((per_kind / 16))
for i in $(seq 1 "$files"); do
  head -c 16M /dev/urandom >"$work/game/random/r$i.bin"
  head -c 16M < <(yes "compressible line $i of the generated game, with a little variety: $RANDOM") \
    >"$work/game/text/sub/t$i.txt"
done
head -c "${big_mib}M" < <(yes "one big record of the generated game") >"$work/game/text/big.dat"
echo "game: $(du -sh "$work/game" | cut -f1) in $((files * 2)) files of 16 MiB and one of $big_mib MiB"
start=$(date +%s%3N)
"$build/native/bin/kf_publish" --game "$work/game" --out "$work/out" --resinfover 1.0.0.1 --pack bench0001 \
  --manifest1 main0001 --manifest2 plus0001 >/dev/null
echo "publish (native): $(($(date +%s%3N) - start)) ms; package $(du -h "$work"/out/zuReleasePack/* | cut -f1)"

export KF_WINE_SLOT=bench-formats
"$build/wine-env.sh" slot bench-formats >/dev/null
package=$(ls "$work"/out/zuReleasePack/*)
winpath() { echo "Z:${1//\//\\}"; }
install_runs=()
bare_runs=()
run() { "$build/wine-run.sh" "$build/bin/formats_bench.exe" "$@" | grep -v '^[0-9a-f]*:err:'; }
# Three rounds, alternating, each after the previous writes reached the disk (writing 1.5 GiB into a
# full page cache costs more than into an empty one); the medians count.
for _ in 1 2 3; do
  rm -rf "$work/prog" "$work/bare" && mkdir -p "$work/prog/client/zuReleasePack" "$work/bare"
  cp "$package" "$work/prog/client/zuReleasePack/"
  sync
  install_runs+=("$(run install "$(winpath "$work/prog/client/zuReleasePack/$(basename "$package")")" "$(winpath "$work/prog")\\")")
  sync
  bare_runs+=("$(run bare "$(winpath "$package")" "$(winpath "$work/bare")\\")")
done
install=$(printf '%s\n' "${install_runs[@]}" | sort -t: -k2 -n | sed -n 2p)
bare=$(printf '%s\n' "${bare_runs[@]}" | sort -t: -k2 -n | sed -n 2p)
printf '%s\n' "${install_runs[@]}" "${bare_runs[@]}"
run compare 100000
python3 - "$install" "$bare" <<'PY'
import re, sys
t_install = float(re.search(r"install: ([\d.]+) s", sys.argv[1]).group(1))
t_bare = float(re.search(r"bare: ([\d.]+) s", sys.argv[2]).group(1))
peak = float(re.search(r"peak working set ([\d.]+) MiB", sys.argv[1]).group(1))
largest = float(re.search(r"largest record ([\d.]+) MiB", sys.argv[2]).group(1))
print("install speed / bare loop speed: %.3f (target >= 0.9)" % (t_bare / t_install))
print("install peak %.1f MiB with a largest record of %.1f MiB (target <= 64 MiB)" % (peak, largest))
PY
