#!/usr/bin/env bash
# Makes docs/win32-splash.png and docs/win32-main-window.png under Wine, on
# Xvfb, in a Wine desktop (so that Wine draws the frames and captions):
# azledit.exe's splash as its credit line has grown, and the main window
# after opening a fixture copy and showing the fields of two tables.
#   windows/win32/screenshots.sh [BUILD_WIN64_DIR] [DATABASE]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build-win64}"
database="${2:-$root/tests/data/real/jet4-4-tables-azl-mixed.mdb}"
cmake --build "$build" --target win32_tests azledit -j2
# A copy: the window opens files writable. A fixed folder, because the path
# shows in the picture.
scratch=/tmp/azledit-screenshots
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
cp "$database" "$scratch/"
tests="$(cd "$build/windows/win32" && pwd)/win32_tests.exe"
azledit="$(cd "$build/windows/win32" && pwd)/azledit.exe"
cat >"$scratch/scene.sh" <<INNER
set -u
export WINEPREFIX="$build/wineprefix-gui" AZL_WINE_DISPLAY="\$DISPLAY"
# The splash: centred on the 640 x 600 desktop, about 430 x 270 with its
# caption; the credit line has grown by 5.5 s after the start.
bash "$root/cmake/wine-gui-run.sh" explorer /desktop=azledit,640x600 "Z:${azledit//\//\\\\}" \
  >/dev/null 2>&1 &
sleep 5.5
import -window root -crop 440x280+100+160 +repage "$scratch/splash-uncut.png"
WINEPREFIX="$build/wineprefix-gui" wineserver -k 2>/dev/null ||
  WINEPREFIX="$build/wineprefix-gui" /usr/lib/wine/wineserver64 -k
wait
/usr/bin/convert "$scratch/splash-uncut.png" -trim +repage "$root/docs/win32-splash.png" 2>/dev/null ||
  cp "$scratch/splash-uncut.png" "$root/docs/win32-splash.png"
export AZL_SCREENSHOT_DATABASE="$scratch/$(basename "$database")" AZL_SCREENSHOT_READY="$scratch/ready"
bash "$root/cmake/wine-gui-run.sh" explorer /desktop=azledit,640x600 "Z:${tests//\//\\\\}" \
  --gtest_filter=Screenshot.* >"$scratch/scene.log" 2>&1 &
for _ in \$(seq 1 240); do [ -s "$scratch/ready" ] && break; sleep 0.5; done
sleep 1
read -r x y w h <"$scratch/ready"
import -window root -crop "\${w}x\${h}+\${x}+\${y}" +repage "$root/docs/win32-main-window.png"
touch "$scratch/ready.done"
wait
INNER
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96 -nolisten tcp" bash "$scratch/scene.sh"
echo "wrote $root/docs/win32-splash.png and $root/docs/win32-main-window.png"
