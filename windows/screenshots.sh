#!/usr/bin/env bash
# Makes the README's pictures under Xvfb: docs/splash.png and
# docs/main-window.png, the latter with a database open and its listing shown.
#   windows/screenshots.sh [BUILD_DIR] [DATABASE]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
database="${2:-$root/tests/data/real/jet4-4-tables-azl-mixed.mdb}"
cmake --build "$build" --target azledit_screenshots -j2
mkdir -p "$root/docs"
# A copy: the tool opens the file writable, as the program does. A fixed
# folder, because its path shows in the picture.
scratch=/tmp/azledit-screenshots
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
cp "$database" "$scratch/"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$build/windows/azledit_screenshots" "$root/docs" "$scratch/$(basename "$database")"
echo "wrote $root/docs/splash.png and $root/docs/main-window.png"
