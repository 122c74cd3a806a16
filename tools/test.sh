#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (Windows programs under wine on a
# virtual display, and the native build). Exits with ctest's code.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
build="${KF_BUILD_DIR:-build}"
./tools/configure.sh "$build"
cmake --build "$build"
# The launcher's source stays portable to x64: compiled and linked there (nothing runs), warnings
# fail it, and it too imports only system DLLs.
./tools/configure.sh "$build-x64" x86_64
cmake --build "$build-x64" --target KivoFerry
python3 tests/imports/check_imports.py "$build-x64/bin/KivoFerry.exe"
cd "$build"
exec ctest --output-on-failure -j2
