#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a Debian 12 machine (run as root).
# Idempotent: a second run checks and returns quickly. The single source of what gets installed.
set -euo pipefail

packages=(
  # cross toolchain and Windows-side libraries
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  # the 64-bit compile-and-link check of the launcher's source
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  # zlib for both (its static libz.a is linked in)
  libz-mingw-w64-dev
  # build tools, native libraries and test frameworks
  cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev googletest libgtest-dev dpkg-dev
  # SHA-256 in the native build (libcrypto)
  libssl-dev
  python3
  # running the Windows programs: wine (32-bit), a virtual display, screenshots, Chinese text
  wine wine32:i386 xvfb x11-utils xdotool imagemagick fonts-wqy-microhei locales
  # the operator's web pages in a real browser
  chromium
  # a real static web server for the road tests and benchmarks (tests run their own, on loopback ports)
  nginx-light
)

log() { printf '[setup] %s\n' "$*"; }

export DEBIAN_FRONTEND=noninteractive

# The build looks for fetched sources in the same place (cmake/Windows.cmake).
cache_root="${KF_DEPS_CACHE:-${HOME:-/root}/.cache/kivoferry-deps}"
jsoncpp_dir="$cache_root/jsoncpp"

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

# Source packages need deb-src entries; derive them from the machine's own binary entries.
# Returns 1 when it added them.
enable_deb_src() {
  local name=/etc/apt/sources.list.d/kivoferry-deb-src
  [ -f "$name.sources" ] || [ -f "$name.list" ] && return 0
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$name.sources"
  elif [ -f /etc/apt/sources.list ]; then
    sed -n -e 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$name.list"
  fi
  return 1
}

have_locale() { locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; }

if [ -z "$(missing_packages)" ] && have_locale && [ -f "$jsoncpp_dir/CMakeLists.txt" ] &&
  dpkg --print-foreign-architectures | grep -qx i386; then
  log "everything is in place"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh must install system packages: run it as root" >&2
  exit 1
fi

# apt's lists are refreshed at most once a run, and always after the sources changed.
updated=0
apt_update() { [ "$updated" = 1 ] || { apt-get update -qq; updated=1; }; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  log "adding the i386 architecture"
  dpkg --add-architecture i386
  apt_update
fi
enable_deb_src || { updated=0; apt_update; }

missing=$(missing_packages)
if [ -n "$missing" ]; then
  log "installing: $(echo $missing)"
  apt_update
  # A web server's package starts its system service on port 80; the tests want none. The usual gate for
  # that is policy-rc.d: one that refuses every start is put in place for the install when none is there.
  gate=/usr/sbin/policy-rc.d
  own_gate=0
  if [ ! -e "$gate" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$gate" && chmod 755 "$gate" && own_gate=1
  fi
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null || { [ "$own_gate" = 0 ] || rm -f "$gate"; exit 1; }
  [ "$own_gate" = 0 ] || rm -f "$gate"
fi

# wine runs the launcher with a Chinese locale so that its ANSI code page is 936.
if ! have_locale; then
  log "generating the zh_CN.UTF-8 locale"
  sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen >/dev/null
fi

# JsonCpp for mingw is built from Debian's source package, kept outside the source tree.
if [ ! -f "$jsoncpp_dir/CMakeLists.txt" ]; then
  log "fetching the JsonCpp source package into $cache_root"
  apt_update
  rm -rf "$cache_root/fetch" && mkdir -p "$cache_root/fetch"
  (cd "$cache_root/fetch" && apt-get source -qq libjsoncpp >/dev/null 2>&1)
  src=$(find "$cache_root/fetch" -maxdepth 1 -mindepth 1 -type d -name 'libjsoncpp-*' | head -n 1)
  [ -n "$src" ] || { echo "apt-get source libjsoncpp produced no source tree" >&2; exit 1; }
  rm -rf "$jsoncpp_dir" && mv "$src" "$jsoncpp_dir" && rm -rf "$cache_root/fetch"
fi

log "ready (JsonCpp source: $jsoncpp_dir)"
