#!/usr/bin/env bash
# Makes the README's pictures under Xvfb, in docs/: the splash, the main
# window after an open, with a long listing and with a message box, and the
# splash and the main window again at a scale factor of 2 (names ending in
# "-2x").
#   windows/qt/screenshots.sh [BUILD_DIR] [DATABASE]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
database="${2:-$root/tests/data/real/jet4-4-tables-azl-mixed.mdb}"
long="$root/tests/data/generated/scale-2000x40-jet4.mdb"
cmake --build "$build" --target azledit_screenshots -j2
mkdir -p "$root/docs"
# Copies: the tool opens the files writable, as the program does. A fixed
# folder, because the paths show in the pictures.
scratch=/tmp/azledit-screenshots
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
cp "$database" "$long" "$scratch/"
printf 'Shopping list\nbread, milk\n' >"$scratch/Shopping list.mdb"
tool="$build/windows/qt/azledit_screenshots"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  "$tool" "$root/docs" "" "$scratch/$(basename "$database")" \
  "$scratch/$(basename "$long")" "$scratch/Shopping list.mdb"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2048x1600x24 -dpi 96" \
  "$tool" "$root/docs" "-2x" "$scratch/$(basename "$database")"
echo "wrote the pictures in $root/docs"
