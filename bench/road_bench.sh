#!/usr/bin/env bash
# The update road against the reference operator, under wine: a first install of a published game of
# about 300 MiB against the same transfer done by a bare two-thread WinINet loop and against a bare
# unpack of the stored package (read, uncompress, write), an incremental update of 2,000 changed small
# files against the bare loop, a first install whose package is cut at 90% (what the resumed download
# fetches again), and a repair of one damaged file that heals against the repair that deletes the game
# folder for the next start to install. Prints wall times, the update's peak memory, the bytes a repair
# fetches and the ratios, and a first install from a signed tree with the operator's key (the package
# signature's check). The first install and the incremental update are compared in KF_BENCH_ROUNDS rounds
# (default 3) and the medians printed.
# KF_BENCH_SERVER=nginx serves the tree from nginx instead (the reference operator still answers the
# token service); the cut package and the repairs need the reference operator's faults and log, and are
# left out then.
# Usage: [KF_BENCH_SERVER=nginx] [KF_BENCH_ROUNDS=N] bench/road_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KF_BUILD_DIR:-build}"
./tools/setup.sh >/dev/null
./tools/configure.sh "$build" >/dev/null
cmake --build "$build" --target kf_update_runner net_bench formats_bench kf_stub native >/dev/null
build=$(cd "$build" && pwd)
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server"; "$build/wine-env.sh" stop bench-road; rm -rf "$work"' EXIT

game="$work/game"
mkdir -p "$game/zuRelease" "$game/big" "$game/small" "$work/www" "$work/prog" "$work/roaming" "$work/bare" \
  "$work/unpacked"
cp "$build/bin/kf_stub.exe" "$game/zuRelease/zu.exe"
for i in $(seq 1 75); do head -c 2M /dev/urandom >"$game/big/r$i.bin"; done
for i in $(seq 1 75); do head -c 2M < <(yes "compressible content $i") >"$game/big/t$i.txt"; done
for i in $(seq 1 2000); do head -c 4096 /dev/urandom >"$game/small/s$i.bin"; done
echo "game: $(du -sh "$game" | cut -f1), $(find "$game" -type f | wc -l) files"

publish() {  # pack manifest1
  "$build/native/bin/kf_publish" --game "$game" --out "$work/www" --resinfover 1.0.0.1 --pack "$1" \
    --manifest1 "$2" --manifest2 plus0001 --miniver "$work/www/miniver_v$1.ini" >/dev/null 2>&1
  # What was just written reaches the disk now, not while the first of the two runs it is compared in reads it.
  sync
}
publish pack0001 main0001
mkdir -p "$work/www/swf/config_as" && echo "beta-:2741" >"$work/www/swf/config_as/betaVer.txt"
python3 tools/operator/operator_server.py --port-file "$work/port" --root "$work/www" >/dev/null 2>&1 &
server=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
host="127.0.0.1:$(cat "$work/port")"
dl_host=$host
if [ "${KF_BENCH_SERVER:-operator}" = nginx ]; then
  dl_host="127.0.0.1:$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())' \
    "http://$host/__nginx?start=bench")"
  echo "served by nginx on $dl_host"
fi
export KF_WINE_SLOT=bench-road
"$build/wine-env.sh" slot bench-road >/dev/null
win() { echo "Z:${1//\//\\}"; }
run_update() {  # miniver
  "$build/wine-run.sh" "$build/bin/kf_update_runner.exe" "$(win "$work/prog")\\." "$(win "$work/roaming")\\." \
    "$host" "http://$host/game?loginType=100&f_ip=$dl_host&miniver=$1&server_id=1" | grep '^update:'
}
bare() {  # list file
  "$build/wine-run.sh" "$build/bin/net_bench.exe" fetch "$(win "$1")" "$(win "$work/bare")" | grep '^bare'
}

# The order alternates between rounds and each run writes into an empty folder; the medians count: a
# busy machine moves single figures by a third.
rounds="${KF_BENCH_ROUNDS:-3}"
median() {  # the line whose whitespace field $1 is the median, of the lines on stdin
  sort -k"$1" -n | sed -n "$(((rounds + 1) / 2))p"
}
fresh() { rm -rf "$@" && mkdir -p "$@"; }
run_first_install() { fresh "$work/prog" "$work/roaming"; run_update pack0001; }
run_bare_fetch() { fresh "$work/bare"; bare "$1"; }  # list file
run_bare_unpack() {
  fresh "$work/unpacked"
  "$build/wine-run.sh" "$build/bin/formats_bench.exe" bare "$(win "$work/www/zuReleasePack/zu.zippack0001")" \
    "$(win "$work/unpacked")" | grep '^bare:'
}
echo "http://$dl_host/zuReleasePack/zu.zippack0001" >"$work/package.list"
installs=() fetches=() unpacks=()
for r in $(seq 1 "$rounds"); do
  if ((r % 2)); then
    installs+=("$(run_first_install)") fetches+=("$(run_bare_fetch "$work/package.list")") unpacks+=("$(run_bare_unpack)")
  else
    unpacks+=("$(run_bare_unpack)") fetches+=("$(run_bare_fetch "$work/package.list")") installs+=("$(run_first_install)")
  fi
done
install=$(printf '%s\n' "${installs[@]}" | median 2)
bare_install=$(printf '%s\n' "${fetches[@]}" | median 6)
bare_unpack=$(printf '%s\n' "${unpacks[@]}" | median 2)
echo "first install:      $install"
echo "bare package fetch: $bare_install"
echo "bare unpack:        $bare_unpack"

incrementals=() bare_incrementals=()
for r in $(seq 1 "$rounds"); do
  last=pack000$((r + 1))
  touch "$work/mark"
  for i in $(seq 1 2000); do head -c 4096 /dev/urandom >"$game/small/s$i.bin"; done
  publish "$last" main000$((r + 1))
  (cd "$work/www" && find small -type f -newer "$work/mark" | sed "s|^|http://$dl_host/|") >"$work/changed.list"
  if ((r % 2)); then
    incrementals+=("$(run_update "$last")") bare_incrementals+=("$(run_bare_fetch "$work/changed.list")")
  else
    bare_incrementals+=("$(run_bare_fetch "$work/changed.list")") incrementals+=("$(run_update "$last")")
  fi
done
incremental=$(printf '%s\n' "${incrementals[@]}" | median 2)
bare_incremental=$(printf '%s\n' "${bare_incrementals[@]}" | median 6)
echo "incremental update: $incremental ($(wc -l <"$work/changed.list") changed files)"
echo "bare fetch of them: $bare_incremental"
ratios() {
  python3 - "$install" "$bare_install" "$incremental" "$bare_incremental" "$bare_unpack" <<'PY'
import re, sys
ms = lambda text: float(re.search(r"(\d+) ms", text).group(1))
install, fetch, unpack = ms(sys.argv[1]), ms(sys.argv[2]), 1000 * float(re.search(r"([\d.]+) s", sys.argv[5]).group(1))
print("first install / bare package fetch: %.2f (the install also unpacks and writes 300 MiB)" % (install / fetch))
print("first install / max(bare package fetch, bare unpack): %.2f (target <= 1.15)" % (install / max(fetch, unpack)))
print("first install / (bare package fetch + bare unpack): %.2f (below 1: the overlap of fetching and unpacking)"
      % (install / (fetch + unpack)))
print("incremental update / bare fetch of the changed files: %.2f" % (ms(sys.argv[3]) / ms(sys.argv[4])))
PY
}
if [ "$dl_host" != "$host" ]; then ratios; exit 0; fi
# A first install again, the package cut at 90% on its first request: the rest comes with a Range request.
package2=zuReleasePack/zu.zip$last
echo "fault=cutwhole-90" >"$work/www/$package2.fault"
rm -rf "$work/prog" "$work/roaming" && mkdir -p "$work/prog" "$work/roaming"
resumed=$(run_update "$last")
echo "cut at 90%, resumed: $resumed"
python3 - "http://$host/__log" "$package2" "$(stat -c %s "$work/www/$package2")" <<'PY'
import json, sys, urllib.request
log, path, size = json.load(urllib.request.urlopen(sys.argv[1])), sys.argv[2], int(sys.argv[3])
ranges = [r["headers"].get("Range", "") for r in log if r["path"].endswith(path)]
again = sum(size - int(r[6:-1]) for r in ranges if r)
print("package %d bytes; requests %s; fetched again after the cut: %d bytes = %.1f%% (target <= 12%%)"
      % (size, ranges, again, 100.0 * again / size))
PY
# One damaged file: a heal fetches it alone; the old repair (no host known) deletes the folder, and the
# next start installs the package, whole this time.
rm "$work/www/$package2.fault"
run_repair() {  # query of the repair link
  "$build/wine-run.sh" "$build/bin/kf_update_runner.exe" "$(win "$work/prog")\\." "$(win "$work/roaming")\\." \
    "$host" "http://$host/game?loginType=4$1" | grep '^repair:'
}
requests() { python3 -c 'import json,sys,urllib.request; print(len(json.load(urllib.request.urlopen(sys.argv[1]))))' "http://$host/__log"; }
fetched() {  # bytes of the bodies served since request number $1
  python3 - "http://$host/__log" "$1" "$work/www" <<'PY'
import json, os, sys, urllib.parse, urllib.request
log, since, root = json.load(urllib.request.urlopen(sys.argv[1])), int(sys.argv[2]), sys.argv[3]
total = 0
served = [r for r in log[since:] if not r["path"].startswith("/__")]  # not the bench's own look at the log
for r in served:
    path = os.path.join(root, urllib.parse.unquote(r["path"].split("?")[0]).replace("\\", "/").lstrip("/"))
    if os.path.isfile(path):
        start = r["headers"].get("Range", "bytes=0-")[6:].split("-")[0]
        total += os.path.getsize(path) - int(start or 0)
print("%d bytes in %d requests" % (total, len(served)))
PY
}
damage() { printf 'X' | dd of="$work/prog/client/big/r1.bin" bs=1 seek=1000 conv=notrunc 2>/dev/null; }
damage
mark=$(requests)
heal=$(run_repair "&f_ip=$host")
heal_bytes=$(fetched "$mark")
cmp "$work/prog/client/big/r1.bin" "$game/big/r1.bin"
echo "heal repair:        $heal; fetched $heal_bytes"
damage
find "$work/roaming" -name Ferry.ini -delete  # it names the last update's hosts: without them, no heal
mark=$(requests)
delete=$(run_repair "")
reinstall=$(run_update "$last")
full_bytes=$(fetched "$mark")
echo "old repair:         $delete, then the next start's $reinstall; fetched $full_bytes"
cmp "$work/prog/client/big/r1.bin" "$game/big/r1.bin"
python3 - "$heal" "$heal_bytes" "$delete" "$reinstall" "$full_bytes" <<'PY'
import re, sys
ms = lambda text: float(re.search(r"(\d+) ms", text).group(1))
size = lambda text: float(re.search(r"(\d+) bytes", text).group(1))
print("heal / old repair and reinstall: time %.3f, bytes %.5f"
      % (ms(sys.argv[1]) / (ms(sys.argv[3]) + ms(sys.argv[4])), size(sys.argv[2]) / size(sys.argv[5])))
PY
# The same first install from a signed tree, by a launcher with the key: what checking the package's
# signature (its SHA-256 read from disk and one ECDSA check) costs.
rm -f "$work/www/$package2.fault"
"$build/native/bin/kf_publish" --new-key "$work/keys" >/dev/null
"$build/native/bin/kf_publish" --out "$work/www" --sign-key "$work/keys/operator.key" \
  --miniver "$work/www/miniver_v$last.ini" >/dev/null
rm -rf "$work/prog" "$work/roaming" && mkdir -p "$work/prog" "$work/roaming"
signed=$(KF_OPERATOR_KEY=$(cat "$work/keys/operator.pub") run_update "$last")
echo "signed first install: $signed"
echo "package signature: $(find "$work/roaming" -name Ferry.log -exec grep -ah 'zu.zip.* holds' {} + | sed 's/.*holds, //')"
ratios
