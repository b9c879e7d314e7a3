#!/usr/bin/env bash
# Crash trials for azl set: kill it with SIGKILL at random moments and check
# that every file it leaves behind is still whole.
#
# Each trial copies the fixture, starts
#   azl set COPY --allow --text --memo        (every listed table)
# kills it after a random delay (between 0 and about the time one
# uninterrupted run takes, narrowed whenever a run finishes before its
# kill), and then requires of the copy:
#   1. azl fields reads it, lists the same fields in the same order, and
#      every field shows its old value or its new one (never anything else);
#   2. mdbtools reads it: mdb-tables lists the same user tables, mdb-prop
#      reads a sample of tables (the hand-made ones and a few random ones),
#      and wherever it shows AllowZeroLength it agrees with azl;
#   3. mdb-export of every user table is byte for byte what it was: the
#      writer touches table designs only, never data.
# The uninterrupted run is checked the same way first.
#
# azl set writes every table's change as one bulk write (write_plan.h, rules
# 10-12), so each kill lands somewhere in one: before its first sync, between
# its syncs, among its commit pages, or while old rows are freed.
#
# A killed process loses nothing it had written; a power loss may also lose
# writes made since the last sync. That case is checked in-process, over
# every subset of unsynced writes, by PropertyWriteCrashTest in
# dbengine/write/property_writer_test.cpp, for single changes and for bulk writes
# over many tables (APowerLossDuringABulkWriteLeavesOldOrNew).
#
# Until azl set can write (or azl read, or mdbtools is missing) the script
# prints "skipped: ..." and exits 0. A failing trial keeps its file under
# $KEEP_DIR (default: a directory printed at the end).
#
# Usage: tests/crash_trials.sh [PATH/TO/azl]        (default build/cli/azl)
# Environment: TRIALS (default 40), BUDGET_SECONDS (default 100; no new
# trial starts after it, so the whole run stays within about two minutes),
# FIXTURE (default tests/data/generated/edge-jet4.mdb).
set -uo pipefail
cd "$(dirname "$0")/.."
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # mdbtools needs it for non-ASCII names

azl="$(realpath "${1:-build/cli/azl}")"
fixture="$(realpath "${FIXTURE:-tests/data/generated/edge-jet4.mdb}")"
trials="${TRIALS:-40}"
budget="${BUDGET_SECONDS:-100}"
set_args=(--allow --text --memo)

skip() { echo "skipped: $*"; exit 0; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for tool in mdb-tables mdb-prop mdb-export; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (package mdbtools)"
done
[[ -x "$azl" ]] || skip "no azl at $azl"

base="$work/base.mdb"
cp "$fixture" "$base"
"$azl" fields "$base" >"$work/old.txt" 2>"$work/err" || skip "azl cannot read yet: $(cat "$work/err")"

# One uninterrupted run, timed three times on fresh copies; the shortest
# sets the range of kill delays, so most kills land inside a run.
full="$work/full.mdb"
run_ns=0
for ((i = 0; i < 3; i++)); do
  cp "$base" "$full"
  start=$(date +%s%N)
  "$azl" set "$full" "${set_args[@]}" >/dev/null 2>"$work/err" || skip "azl set cannot write yet: $(cat "$work/err")"
  elapsed=$(($(date +%s%N) - start))
  ((run_ns == 0 || elapsed < run_ns)) && run_ns=$elapsed
done
"$azl" fields "$full" >"$work/new.txt" || { echo "FAIL: azl fields cannot read the file after an uninterrupted set"; exit 1; }
if grep -q $'\tFalse$' "$work/new.txt"; then
  echo "FAIL: an uninterrupted set left fields False"; exit 1
fi

mdb-tables -1 "$base" >"$work/tables.txt" || { echo "FAIL: mdb-tables cannot read the fixture"; exit 1; }
mapfile -t user_tables <"$work/tables.txt"

# export_all FILE: the export of every user table, each after a "### TABLE"
# line (one process per table keeps a trial to a couple of seconds).
export_all() {
  local t
  for t in "${user_tables[@]}"; do
    printf '### %s\n' "$t"
    mdb-export "$1" "$t" 2>&1
  done
}
export_all "$base" >"$work/exports.txt"

# check FILE: prints what is wrong with FILE, nothing if all is well.
check() {
  local file="$1" t
  if ! "$azl" fields "$file" >"$work/now.txt" 2>"$work/check_err"; then
    echo "azl fields fails: $(cat "$work/check_err")"; return
  fi
  awk -F'\t' '
    FILENAME == ARGV[1] { old[FNR] = $0; next }
    FILENAME == ARGV[2] { new[FNR] = $0; n = FNR; next }
    {
      count++
      if (FNR > n) { print "extra line " FNR ": " $0; bad = 1; exit }
      split(old[FNR], o, "\t"); split(new[FNR], w, "\t")
      if ($1 != o[1] || $2 != o[2] || $3 != o[3]) { print "line " FNR " is " $0 ", was " old[FNR]; bad = 1; exit }
      if ($4 != o[4] && $4 != w[4]) { print "line " FNR " is " $0 ": neither old nor new"; bad = 1; exit }
    }
    END { if (!bad && count != n) print "listing has " count + 0 " lines, not " n }
  ' "$work/old.txt" "$work/new.txt" "$work/now.txt"

  if ! mdb-tables -1 "$file" >"$work/now_tables.txt" 2>&1; then
    echo "mdb-tables fails: $(head -c 300 "$work/now_tables.txt")"; return
  fi
  cmp -s "$work/tables.txt" "$work/now_tables.txt" || echo "mdb-tables lists other tables"

  # mdb-prop over the first 7 (hand-made) tables and 5 random others.
  local sample=("${user_tables[@]:0:7}") i
  for ((i = 0; i < 5; i++)); do sample+=("${user_tables[RANDOM % ${#user_tables[@]}]}"); done
  for t in "${sample[@]}"; do
    if ! mdb-prop "$file" "$t" >"$work/prop.txt" 2>&1; then
      echo "mdb-prop fails on $t: $(head -c 300 "$work/prop.txt")"; continue
    fi
    awk -F'\t' -v table="$t" '
      FILENAME == ARGV[1] { if ($1 == table) azl[$2] = $4; next }
      /^name: / { column = substr($0, 7); next }
      /^\tAllowZeroLength: / {
        value = substr($0, 19) == "yes" ? "True" : "False"
        if ((column in azl) && azl[column] != value)
          print "mdb-prop shows " table "." column " " value ", azl " azl[column]
      }
    ' "$work/now.txt" "$work/prop.txt"
  done

  export_all "$file" >"$work/now_exports.txt"
  if ! cmp -s "$work/exports.txt" "$work/now_exports.txt"; then
    local line
    line=$(cmp "$work/exports.txt" "$work/now_exports.txt" 2>&1 | sed -n 's/.*line \([0-9]*\).*/\1/p')
    echo "mdb-export differs, first in table" \
      "$(head -n "${line:-1}" "$work/now_exports.txt" | grep -a '^### ' | tail -1 | cut -c5-)"
  fi
}

keep="${KEEP_DIR:-$(mktemp -d /tmp/azl-crash-XXXXXX)}"
failures=0
problems="$(check "$full")"
if [[ -n "$problems" ]]; then
  echo "FAIL (uninterrupted run): $problems"
  cp "$full" "$keep/uninterrupted.mdb"
  failures=1
fi

# Random delays in microseconds over 0 .. one uninterrupted run, at first.
max_us=$((run_ns / 1000 + 1))
deadline=$(($(date +%s) + budget))
done_trials=0
interrupted=0
for ((trial = 1; trial <= trials; trial++)); do
  (($(date +%s) < deadline)) || break
  copy="$work/trial.mdb"
  cp "$base" "$copy"
  delay_us=$(((RANDOM * 32768 + RANDOM) % max_us))
  "$azl" set "$copy" "${set_args[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep "$((delay_us / 1000000)).$(printf '%06d' $((delay_us % 1000000)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  status=$?
  # A run that finished before the kill taught us nothing about crashes:
  # narrow the range of delays; widen it slowly after each kill.
  if ((status == 137)); then
    interrupted=$((interrupted + 1))
    max_us=$((max_us * 21 / 20 + 1))
  else
    max_us=$((max_us * 4 / 5 + 1))
  fi
  done_trials=$((done_trials + 1))
  problems="$(check "$copy")"
  if [[ -n "$problems" ]]; then
    failures=$((failures + 1))
    cp "$copy" "$keep/trial-$trial.mdb"
    echo "FAIL trial $trial (killed after ${delay_us} us, exit $status):"
    echo "$problems" | sed 's/^/  /'
  fi
done

echo "$done_trials trials ($interrupted killed mid-run; one uninterrupted run takes $((run_ns / 1000000)) ms), $failures failed"
if ((failures > 0)); then
  echo "files kept in $keep"
  exit 1
fi
rmdir "$keep" 2>/dev/null
exit 0
