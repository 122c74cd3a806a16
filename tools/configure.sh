#!/usr/bin/env bash
# Configures the build folder given (default: build) for the Windows cross build, once; later calls
# leave an existing configuration as it is (the build regenerates itself when CMake files change).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake
fi
