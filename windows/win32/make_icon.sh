#!/usr/bin/env bash
# Writes windows/win32/azledit.ico, the icon of azledit.exe and its splash
# window, from the icon the Qt program draws (windows/qt/pictures.cpp, written
# out by make_icons): 16 x 16 and 32 x 32, reduced to 16 colours. The cross
# build has no Qt, so the .ico is kept in the repository; run this after
# changing the drawing. Needs a native build with the Qt program and
# ImageMagick (scripts/install-deps installs both).
#   windows/win32/make_icon.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target make_icons -j2
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$build/windows/qt/make_icons" "$scratch"
/usr/bin/convert "$scratch/16x16/apps/azledit.png" "$scratch/32x32/apps/azledit.png" \
  -colors 16 "$root/windows/win32/azledit.ico"
echo "wrote $root/windows/win32/azledit.ico"
