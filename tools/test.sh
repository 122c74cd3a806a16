#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (Windows programs under wine on a
# virtual display, and the native build). Also checks that the launcher's source stays portable to
# x64: compiled and linked there (nothing runs), warnings fail it, and it too imports only system DLLs.
# Exits with ctest's code, or 1 when the x64 check failed.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
build="${KF_BUILD_DIR:-build}"
x64="$build-x64"
./tools/configure.sh "$build"
cmake --build "$build"
./tools/configure.sh "$x64" x86_64

# The x64 check builds while the tests run, at a lower priority: the tests mostly wait on wine, so it
# takes the processor time they leave, and the tests do not wait for it. It has a process group of
# its own, ended with the script.
echo "x64 check: building the launcher in $x64 alongside the tests (log: $x64/check.log)"
setsid nice -n 10 bash -c 'cmake --build "$1" --target KivoFerry && python3 tests/imports/check_imports.py "$1/bin/KivoFerry.exe"' \
  _ "$x64" >"$x64/check.log" 2>&1 </dev/null &
check=$!
trap 'kill -- "-$check" 2>/dev/null || true' EXIT

status=0
# Three programs at a time on two processors: they mostly wait on wine and the servers.
(cd "$build" && ctest --output-on-failure -j3) || status=$?
if ! wait "$check"; then
  cat "$x64/check.log"
  echo "x64 check failed" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
