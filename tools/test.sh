#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (Windows programs under wine on a
# virtual display, and the native build). Exits with ctest's code.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
build="${KF_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake
cmake --build "$build"
cd "$build"
exec ctest --output-on-failure -j2
