#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (Windows programs under wine on a
# virtual display, and the native build). Exits with ctest's code.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
build="${KF_BUILD_DIR:-build}"
./tools/configure.sh "$build"
cmake --build "$build"
cd "$build"
exec ctest --output-on-failure -j2
