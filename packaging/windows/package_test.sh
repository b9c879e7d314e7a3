#!/usr/bin/env bash
# The Windows packages of a cross build:
#   - the zip (made here with cpack into a scratch folder) is named after the
#     version and holds both programs and the licence;
#   - both programs carry the version in their version resources, and the
#     MSI the same version;
#   - the MSI asks for no administrator and installs for the current user
#     only (no ALLUSERS);
#   - under Wine, in a prefix of its own, `msiexec /i ... /qn` installs the
#     programs, the licence, a Start-menu shortcut and the "Open with"
#     entries; the installed azl.exe lists a fixture as the built one does,
#     an Office-encrypted one (agile AES, through CNG) with its password;
#     the default program of .mdb and .accdb (here a stand-in for Access)
#     stays as it was;
#   - `msiexec /x ... /qn` takes it all away again: the prefix's files and
#     the user's registry are as they were before the install.
# Usage: package_test.sh WINE-RUN BUILD-DIR MSI VERSION TEST-DATA-DIR
set -u
wine_run="$1"
build="$2"
msi="$3"
version="$4"
data="$5"
tmp="$(mktemp -d)"
cleanup() {
  WINEPREFIX="$tmp/prefix" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- The zip -----------------------------------------------------------------
zip_name="azledit-$version-win64.zip"
if cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$tmp/zip" >"$tmp/cpack.log" 2>&1; then
  if [ -f "$tmp/zip/$zip_name" ]; then
    listing="$(unzip -Z1 "$tmp/zip/$zip_name")"
    for member in azl.exe azledit.exe LICENSE.txt README.md CHANGELOG.md; do
      grep -qx "$member" <<<"$listing" || fail "$zip_name lacks $member (has: $(echo $listing))"
    done
  else
    fail "cpack made no $zip_name: $(ls "$tmp/zip")"
  fi
else
  fail "cpack failed: $(tail -5 "$tmp/cpack.log")"
fi

# --- Versions and the MSI's tables ---------------------------------------------
for exe in "$build/cli/azl.exe" "$build/windows/win32/azledit.exe"; do
  # The version resource keeps its strings in UTF-16LE.
  strings -e l "$exe" | grep -qx "$version" || fail "$(basename "$exe") has no version $version"
done
msi_property() { msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }
[ "$(msi_property ProductVersion)" = "$version" ] ||
  fail "MSI ProductVersion $(msi_property ProductVersion), not $version"
[ -z "$(msi_property ALLUSERS)" ] || fail "MSI sets ALLUSERS=$(msi_property ALLUSERS): not per user"
# Word count of the summary: 2 = compressed, 8 = no elevation needed.
word_count="$(msiinfo suminfo "$msi" | awk -F': ' '/^Source:/ { print $2 }' | cut -d' ' -f1)"
[ $((word_count & 8)) -ne 0 ] || fail "MSI asks for elevation (word count $word_count)"

# --- Install and uninstall under Wine ------------------------------------------
export WINEPREFIX="$tmp/prefix"
wine() { "$wine_run" "$@"; }
# Wine shows the Unix root as drive Z:.
windows_path() { local p; p="$(readlink -f "$1")"; printf 'Z:%s' "${p//\//\\}"; }
wine cmd /c echo >/dev/null 2>&1  # makes the prefix
# A stand-in for Access as the default program of both extensions.
for ext in .mdb .accdb; do
  wine reg add "HKCU\\Software\\Classes\\$ext" /ve /d Access.Application.16 /f >/dev/null 2>&1
done
wineserver -w
# Windows Installer keeps a store of its own per user, which a per-user
# install makes and its uninstall leaves behind empty (as on Windows, where
# it is there already): an empty folder and keys without values are not
# ours. Anything in them would still show.
snapshot() {
  (cd "$WINEPREFIX/drive_c" &&
   find . -path ./windows -prune -o \
     ! \( -path './users/*/AppData/Roaming/Microsoft/Installer' -type d -empty \) -print |
   LC_ALL=C sort) >"$tmp/$1.files"
  wine reg export HKCU "$(windows_path "$tmp")\\$1.reg" /y >/dev/null 2>&1
  wineserver -w
}
snapshot before

msi_win="$(windows_path "$msi")"
wine msiexec /i "$msi_win" /qn >"$tmp/install.log" 2>&1 || fail "msiexec /i failed: $(tail -3 "$tmp/install.log")"
wineserver -w

installed="$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Programs/azledit' -type d | head -1)"
if [ -z "$installed" ]; then
  fail "no %LOCALAPPDATA%\\Programs\\azledit after the install"
else
  for f in azl.exe azledit.exe LICENSE.txt; do
    [ -f "$installed/$f" ] || fail "the install lacks $f"
  done
  for entry in "real/jet4-4-tables-azl-mixed.mdb:" "real/ace14-office-encrypted-agile.accdb:Test123"; do
    fixture="$data/${entry%%:*}"
    export AZL_PASSWORD="${entry#*:}"
    "$wine_run" "$installed/azl.exe" fields "$fixture" >"$tmp/installed.out" 2>&1 </dev/null ||
      fail "installed azl.exe fields ${entry%%:*}: $(head -3 "$tmp/installed.out")"
    "$wine_run" "$build/cli/azl.exe" fields "$fixture" >"$tmp/built.out" 2>&1 </dev/null
    [ -s "$tmp/installed.out" ] || fail "installed azl.exe listed nothing of ${entry%%:*}"
    cmp -s "$tmp/installed.out" "$tmp/built.out" ||
      fail "installed azl.exe lists ${entry%%:*} otherwise than the built one"
  done
  unset AZL_PASSWORD
fi
find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/azledit.lnk' | grep -q . ||
  fail "no Start-menu shortcut"

reg_value() { wine reg query "$1" ${2:+/v "$2"} 2>/dev/null | tr -d '\r'; }
for ext in .mdb .accdb; do
  reg_value "HKCU\\Software\\Classes\\$ext\\OpenWithProgids" azledit.Database | grep -q azledit.Database ||
    fail "$ext: azledit is not among its Open with programs"
  reg_value "HKCU\\Software\\Classes\\$ext" | grep -q 'Access.Application.16' ||
    fail "$ext: the default program changed: $(reg_value "HKCU\\Software\\Classes\\$ext")"
done
reg_value 'HKCU\Software\Classes\azledit.Database\shell\open\command' | grep -q 'azledit.exe" "%1"' ||
  fail "no open command for azledit's files"

wine msiexec /x "$msi_win" /qn >"$tmp/uninstall.log" 2>&1 || fail "msiexec /x failed: $(tail -3 "$tmp/uninstall.log")"
wineserver -w
snapshot after
if ! cmp -s "$tmp/before.files" "$tmp/after.files"; then
  fail "files left or lost by the uninstall:"
  diff "$tmp/before.files" "$tmp/after.files" | head -20
fi
# The registry export is UTF-16; compared as text, apart from the keys Wine
# itself touches whenever it runs (window metrics, the last time a program
# started), which the installer never writes, and the names of Windows
# Installer's own keys (a value left in one would still show).
reg_text() {
  iconv -f UTF-16LE -t UTF-8 "$tmp/$1.reg" | tr -d '\r' |
    awk '/^\[/ { volatile = ($0 ~ /\\(Wine|Software\\Microsoft\\Windows\\CurrentVersion\\Explorer)/) }
         /^\[HKEY_CURRENT_USER\\Software\\Microsoft\\Installer[]\\]/ || /^$/ { next }
         !volatile' >"$tmp/$1.txt"
}
reg_text before
reg_text after
[ -s "$tmp/before.txt" ] || fail "the registry export before the install is empty"
if ! cmp -s "$tmp/before.txt" "$tmp/after.txt"; then
  fail "registry keys left or lost by the uninstall:"
  diff "$tmp/before.txt" "$tmp/after.txt" | head -20
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures Windows package check(s) failed"
  exit 1
fi
echo "Windows packages: passed"
