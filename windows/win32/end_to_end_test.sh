#!/usr/bin/env bash
# azledit's Win32 window under Wine, end to end, checked with the Linux azl:
#   1. win32_tests.exe (EndToEnd.*) opens a scratch copy of a fixture through
#      the system's file dialog, lists the tables, shows the fields, updates
#      (text fields allowed) and picks the first line; its report of what the
#      window showed must match what the Linux azl lists, before and after,
#      and the Linux azl must read the copy back with exactly those changes;
#   2. azledit.exe itself starts with a database named on its command line:
#      the splash, and about five seconds later the main window, stand on
#      the display, and no dialog or message box comes up (the file opens
#      as if chosen; win32_tests checks what it lists).
# Usage: end_to_end_test.sh WINE-GUI-RUN WIN32_TESTS.EXE AZLEDIT.EXE NATIVE-AZL TEST-DATA-DIR
set -u
gui_run="$1"
tests="$2"
azledit="$3"
native="$4"
data="$5"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

fixture="$data/real/jet4-4-tables-azl-mixed.mdb"
cp "$fixture" "$tmp/before.mdb"
cp "$fixture" "$tmp/db.mdb"

AZL_E2E_DATABASE="$tmp/db.mdb" AZL_E2E_REPORT="$tmp/report.txt" \
  bash "$gui_run" "$tests" --gtest_filter='EndToEnd.*' >"$tmp/run.log" 2>&1 </dev/null
rc=$?
if [ "$rc" -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test' "$tmp/run.log"; then
  fail "the window's run (exit $rc):"
  tail -30 "$tmp/run.log"
fi
report="$tmp/report.txt"
[ -s "$report" ] || { fail "no report written"; exit 1; }

# A part of the report: the lines after the line @MARK, up to the next
# line that begins with @ (a listing line begins with "[").
part() { awk -v mark="@$1" '$0 == mark {on = 1; next} on && /^@/ {exit} on' "$report"; }
# azl fields (TABLE FIELD KIND VALUE) as the window lists them.
as_listing() { awk -F'\t' '{printf "[%s] %s\t%s\n", ($3 == "TEXT" ? "T" : "M"), $2, $4}'; }

grep -q "^@name	.*db\.mdb$" "$report" || fail "the database label does not name the file: $(grep '^@name' "$report")"
"$native" tables "$tmp/before.mdb" >"$tmp/tables.want"
grep '^@table	' "$report" | cut -f2 >"$tmp/tables.got"
cmp -s "$tmp/tables.want" "$tmp/tables.got" || { fail "listed tables differ"; diff "$tmp/tables.want" "$tmp/tables.got" | head; }

"$native" fields "$tmp/before.mdb" >"$tmp/before.tsv"
as_listing <"$tmp/before.tsv" >"$tmp/shown.want"
part shown >"$tmp/shown.got"
cmp -s "$tmp/shown.want" "$tmp/shown.got" || { fail "SHOW FIELDS listed otherwise"; diff "$tmp/shown.want" "$tmp/shown.got" | head; }

# UpDate with YES and TEXT FIELDS: every text field True, memo fields as
# they were. Then the pick flips the picked name in every selected table.
awk -F'\t' -v OFS='\t' '$3 == "TEXT" {$4 = "True"} {print}' "$tmp/before.tsv" >"$tmp/updated.tsv"
as_listing <"$tmp/updated.tsv" >"$tmp/updated.want"
part updated >"$tmp/updated.got"
cmp -s "$tmp/updated.want" "$tmp/updated.got" || { fail "UpDate listed otherwise"; diff "$tmp/updated.want" "$tmp/updated.got" | head; }

picked="$(grep '^@picked	' "$report" | cut -f2-)"
[ -n "$picked" ] || fail "nothing was picked"
first="$(head -1 "$tmp/before.tsv" | cut -f2)"
[ "$picked" = "$first" ] || fail "picked '$picked', not the first line's field '$first'"
awk -F'\t' -v OFS='\t' -v name="$picked" \
  '$2 == name {$4 = ($4 == "True" ? "False" : "True")} {print}' "$tmp/updated.tsv" >"$tmp/after.want"
as_listing <"$tmp/after.want" >"$tmp/after-listing.want"
part after >"$tmp/after-listing.got"
cmp -s "$tmp/after-listing.want" "$tmp/after-listing.got" || { fail "the pick listed otherwise"; diff "$tmp/after-listing.want" "$tmp/after-listing.got" | head; }

# What the Linux azl reads back from the file the window changed.
"$native" fields "$tmp/db.mdb" >"$tmp/after.got" 2>"$tmp/after.err" || fail "azl fields: $(cat "$tmp/after.err")"
cmp -s "$tmp/after.want" "$tmp/after.got" || { fail "the file reads back otherwise"; diff "$tmp/after.want" "$tmp/after.got" | head; }

# azledit.exe: the splash first, then the main window (its menu bar makes it
# taller than the splash is).
cp "$fixture" "$tmp/given.mdb"
cat >"$tmp/start.sh" <<'INNER'
set -u
gui_run="$1"; azledit="$2"; out="$3"; given="$4"
AZL_WINE_DISPLAY="$DISPLAY" bash "$gui_run" "$azledit" "Z:${given//\//\\}" >/dev/null 2>&1 </dev/null &
caption="Allow/Dissallow Zero length fields in Access Tables"
windows() { xwininfo -root -tree 2>/dev/null | grep -F "\"$caption\"" ; }
splash=no; main=no
for _ in $(seq 1 120); do
  sleep 0.5
  listing="$(windows)"
  if [ -n "$listing" ]; then
    [ "$splash" = yes ] || splash=yes
    # NAME: ("..." "...")  WIDTHxHEIGHT+X+Y: the main window is 493 x 492
    # client pixels at 96 DPI and more with its menu; the splash 429 x 248.
    if echo "$listing" | grep -Eq ' [0-9]+x(4[6-9][0-9]|[5-9][0-9][0-9])\+'; then main=yes; break; fi
  fi
done
# Whatever else comes up (a file dialog, a message box) has another caption.
sleep 2
others="$(xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' | grep -vF "\"$caption\"" |
  grep -vE '"(Default IME|MSCTFIME UI|Wine System Tray|explorer\.exe)"' | head -3)"
echo "splash=$splash main=$main others=[$others]" >"$out"
kill %1 2>/dev/null
wait
INNER
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96 -nolisten tcp" \
  bash "$tmp/start.sh" "$gui_run" "$azledit" "$tmp/start.out" "$tmp/given.mdb" </dev/null
grep -q "splash=yes main=yes others=\[\]" "$tmp/start.out" 2>/dev/null ||
  fail "azledit.exe did not show its windows: $(cat "$tmp/start.out" 2>/dev/null)"

if [ "$failures" -eq 0 ]; then echo "azledit.exe's window opens, lists, updates and picks"; fi
exit $((failures > 0))
