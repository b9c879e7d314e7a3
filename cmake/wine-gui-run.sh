#!/usr/bin/env bash
# Runs a Windows program that shows windows under Wine, on a virtual X
# display of its own (Xvfb, 1024 x 768 at 96 DPI), in the prefix
# "wineprefix-gui" of PROGRAM's build folder (a prefix's desktop belongs to
# the display it started on, so windows never share the console tests'
# prefix), and ends the prefix's Wine processes afterwards.
# Usage: wine-gui-run.sh PROGRAM.exe ARGS...
# With AZL_WINE_DISPLAY set to a display, uses that one instead of Xvfb.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${AZL_WINE_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96 -nolisten tcp" \
    env AZL_WINE_DISPLAY=xvfb bash "$0" "$@"
fi
if [ "$AZL_WINE_DISPLAY" != xvfb ]; then export DISPLAY="$AZL_WINE_DISPLAY"; fi
if [ -z "${WINEPREFIX:-}" ]; then
  dir="$(dirname "$(readlink -f "$1")")"
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
  if [ "$dir" = / ]; then echo "wine-gui-run.sh: no build folder above $1; set WINEPREFIX" >&2; exit 2; fi
  export WINEPREFIX="$dir/wineprefix-gui"
fi
export AZL_WINE_GUI=1
status=0
bash "$here/wine-run.sh" "$@" || status=$?
# The prefix's server and desktop go with the display; the next run starts
# them again on its own.
for server in wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  if command -v "$server" >/dev/null 2>&1; then "$server" -k 2>/dev/null || true; break; fi
done
exit "$status"
