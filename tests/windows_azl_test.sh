#!/usr/bin/env bash
# azl.exe, cross-built for Windows and run under Wine, against the native
# azl: `fields` on every database in the test data prints the same bytes to
# both streams and exits the same, the Office-encrypted ones with their
# passwords (CNG under Wine, libcrypto natively) and without (both refuse
# alike); `set` writes the same bytes, plain and encrypted, and the new
# values read back (through mdbtools too, where it can read the file).
# Usage: windows_azl_test.sh WINE-RUN AZL.EXE NATIVE-AZL TEST-DATA-DIR
set -u
wine_run="$1"
azl_exe="$2"
native="$3"
data="$4"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Both programs get the same argument strings: Wine maps the Unix path onto
# drive Z:, which is also the working drive.
run_both() {
  "$native" "$@" >"$tmp/linux.out" 2>"$tmp/linux.err" </dev/null
  echo $? >"$tmp/linux.rc"
  "$wine_run" "$azl_exe" "$@" >"$tmp/win.out" 2>"$tmp/win.err" </dev/null
  echo $? >"$tmp/win.rc"
  for s in out err rc; do
    if ! cmp -s "$tmp/linux.$s" "$tmp/win.$s"; then
      fail "azl $* differs on std$s:"
      diff "$tmp/linux.$s" "$tmp/win.$s" | head -5
    fi
  done
}

mapfile -t databases < <(find "$data" -type f \( -name '*.mdb' -o -name '*.accdb' \) | sort)
if [ "${#databases[@]}" -eq 0 ]; then fail "no databases under $data"; fi
for db in "${databases[@]}"; do run_both fields "$db"; done

# The password comes from the environment on both. One file per kind of
# password: Jet 4's database password, then each Office encryption
# (tests/data/real/README.md): CryptoAPI RC4 with a 40-bit and a 128-bit
# key, CryptoAPI AES-256, agile AES-128.
protected=(
  "real/jet4-password-protected.mdb:password"
  "real/ace12-office-encrypted-rc4.accdb:Test123"
  "real/ace14-agile-encrypted.accdb:password"
  "real/ace14-office-encrypted-nonstandard-provider.accdb:password"
  "real/ace14-office-encrypted-agile.accdb:Test123"
)
for entry in "${protected[@]}"; do
  AZL_PASSWORD="${entry#*:}" run_both fields "$data/${entry%%:*}"
  AZL_PASSWORD="${entry#*:}" run_both fields --count "$data/${entry%%:*}"
done

# A set on copies: the two files come out byte for byte the same, and
# mdbtools sees AllowZeroLength on every text field of the one azl.exe wrote
# (where it can: it reads no Office-encrypted file).
for entry in "generated/no-props-jet4.mdb:" "real/jet4-4-tables-azl-mixed.mdb:" \
             "real/jet3-4-tables-azl-mixed.mdb:" "${protected[@]:1}"; do
  db="$data/${entry%%:*}"
  password="${entry#*:}"
  if [ -n "$password" ]; then export AZL_PASSWORD="$password"; else unset AZL_PASSWORD; fi
  name="$(basename "$db")"
  cp "$db" "$tmp/linux-$name"
  cp "$db" "$tmp/win-$name"
  "$native" set "$tmp/linux-$name" --allow --text >"$tmp/linux.out" 2>&1 </dev/null
  linux_rc=$?
  "$wine_run" "$azl_exe" set "$tmp/win-$name" --allow --text >"$tmp/win.out" 2>&1 </dev/null
  win_rc=$?
  if [ "$linux_rc" -ne 0 ] || [ "$win_rc" -ne 0 ]; then
    fail "set $name: exit $linux_rc on Linux, $win_rc under Wine"
    cat "$tmp/win.out"
    continue
  fi
  cmp -s "$tmp/linux-$name" "$tmp/win-$name" || fail "set $name: the files differ"
  # azl's own view after the write: every text field allows empty strings.
  "$native" fields "$tmp/win-$name" >"$tmp/after" </dev/null
  if ! grep -q $'\tTEXT\t' "$tmp/after"; then fail "set $name: no text fields listed"; fi
  if grep -q $'\tTEXT\tFalse$' "$tmp/after"; then fail "set $name: a text field still False"; fi
  # mdbtools reads no Office-encrypted file.
  [ -z "$password" ] || continue
  if command -v mdb-prop >/dev/null 2>&1; then
    while IFS=$'\t' read -r table field kind value; do
      [ "$kind" = TEXT ] || continue
      got="$(LC_ALL=C.UTF-8 mdb-prop "$tmp/win-$name" "$table" 2>/dev/null |
             awk -v f="$field" '/^name: /{in_block = (substr($0, 7) == f); next}
                                in_block && /^\tAllowZeroLength: /{print $2; exit}')"
      [ "$got" = yes ] || fail "set $name: mdb-prop shows AllowZeroLength '$got' for $table.$field"
    done <"$tmp/after"
  else
    echo "mdbtools not installed: the mdb-prop check is skipped"
  fi
done
unset AZL_PASSWORD

# A lock file that is a second name for another file (a symbolic link, a
# hard link) is never written through: azl.exe refuses with 3045 and the
# file it names keeps its bytes. (Wine shows a Unix symbolic link as the
# file it leads to, not as a reparse point, so there it is the target's
# contents, not a whole number of entries, that refuse it.)
for link in "ln -s" "ln"; do
  rm -f "$tmp/linked.mdb" "$tmp/linked.ldb"
  cp "$data/generated/no-props-jet4.mdb" "$tmp/linked.mdb"
  printf 'precious' >"$tmp/target"
  $link "$tmp/target" "$tmp/linked.ldb"
  "$wine_run" "$azl_exe" set "$tmp/linked.mdb" --allow --text >/dev/null 2>"$tmp/win.err" </dev/null
  grep -q '(error 3045)' "$tmp/win.err" || fail "$link lock file: azl.exe did not refuse: $(cat "$tmp/win.err")"
  [ "$(cat "$tmp/target")" = precious ] || fail "$link lock file: the file it names was written"
done

if [ "$failures" -eq 0 ]; then echo "azl.exe agrees with azl"; fi
exit $((failures > 0))
