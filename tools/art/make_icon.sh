#!/usr/bin/env bash
# Draws the launcher's icon (resource 151) with ImageMagick: a dark rounded tile with a golden sail.
# Reproducible: run it from anywhere, it writes res/launcher.ico.
set -euo pipefail
out_dir="$(cd "$(dirname "$0")/../../res" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 256x256 xc:none \
  -fill '#1a2236' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill '#27324d' -draw 'roundrectangle 20,20 235,235 38,38' \
  -fill '#e9c46a' -draw 'polygon 132,44 132,176 72,176' \
  -fill '#f4dfa0' -draw 'polygon 140,64 140,176 190,176' \
  -fill '#c8963e' -draw 'polygon 56,188 200,188 176,214 80,214' \
  "$work/icon256.png"
for size in 16 24 32 48 64 128; do
  convert "$work/icon256.png" -resize ${size}x${size} "$work/icon$size.png"
done
convert "$work"/icon{16,24,32,48,64,128,256}.png "$out_dir/launcher.ico"
echo "wrote $out_dir/launcher.ico"
