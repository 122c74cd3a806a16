#!/usr/bin/env bash
# Configures the build folder given (default: build) for a Windows cross build, once; later calls
# leave an existing configuration as it is (the build regenerates itself when CMake files change).
# The second argument picks the processor: i686 (default, the product) or x86_64 (the portability
# check, where a warning in our code fails the build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
arch="${2:-i686}"
case "$arch" in
  i686) options=() ;;
  x86_64) options=(-DKF_WARNINGS_AS_ERRORS=ON) ;;
  *) echo "unknown processor: $arch (i686 or x86_64)" >&2; exit 2 ;;
esac
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$arch-mingw.cmake" "${options[@]}"
fi
