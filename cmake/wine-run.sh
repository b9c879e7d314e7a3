#!/usr/bin/env bash
# Runs a Windows program under Wine, headless: the emulator of the MinGW
# cross build (cmake/mingw-w64.cmake). Usage: wine-run.sh PROGRAM.exe ARGS...
#
# The Wine prefix is WINEPREFIX if set, else "wineprefix" in the build
# folder of PROGRAM (found by walking up to CMakeCache.txt), made on first
# use under a lock so parallel tests make it once. Console programs need no
# display: DISPLAY is dropped, unless AZL_WINE_GUI is 1 (cmake/wine-gui-run.sh).
set -euo pipefail

wine=""
for candidate in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then wine="$candidate"; break; fi
done
if [ -z "$wine" ]; then
  echo "wine-run.sh: no wine64 found (scripts/install-deps installs it)" >&2
  exit 127
fi

if [ -z "${WINEPREFIX:-}" ]; then
  build=""
  for start in "$(dirname "$(readlink -f "${1:-.}")")" "$PWD"; do
    dir="$start"
    while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir="$(dirname "$dir")"; done
    if [ "$dir" != / ]; then build="$dir"; break; fi
  done
  if [ -z "$build" ]; then
    echo "wine-run.sh: no build folder above ${1:-.} or here; set WINEPREFIX" >&2
    exit 2
  fi
  export WINEPREFIX="$build/wineprefix"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and without them the first
# start of a prefix takes seconds, not a minute.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset WAYLAND_DISPLAY
if [ "${AZL_WINE_GUI:-0}" != 1 ]; then unset DISPLAY; fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      wineserver_bin="$(dirname "$(readlink -f "$(command -v "$wine")")")/wineserver"
      if [ -x "$wineserver_bin" ]; then "$wineserver_bin" -w || true; fi
    fi
  ) 9>"$WINEPREFIX.lock"
fi

exec "$wine" "$@"
