#!/usr/bin/env bash
# Benchmarks of azl on the 2,000-table fixture, in one run:
#
#   1. azl fields FILE          against md5sum FILE        target: <= 1.5x
#   2. peak memory of azl fields (and of azl set)          target: < 64 MiB
#   3. azl set --allow --text FILE (all 2,000 tables, on a fresh scratch copy
#      each time, its syncs included) against azl fields of the same copy
#                                                          target: <= 1.5x
#   4. azl fields --count FILE  against md5sum FILE        target: <= 1.5x
#   5. azl fields --count FILE  against mdb-export of every table (the way to
#      count empty cells without azl), timed once: it takes minutes
#                                                          target: >= 10x faster
#      and the counts' sums must equal mdb-export's empty cells.
#   6. azl set naming every table of a 20,000-table file against the same
#      over a 2,000-table file (both made here by many_tables_file, each
#      table given its property blob by azl set first; a fresh scratch copy
#      each time, its syncs included)                    target: <= 12x
#   7. azl empty-to-null over empty-indexed-100k-jet4.mdb (100,000 rows, a
#      third of the text values zero-length strings, two indexes over them;
#      a fresh scratch copy each time, its syncs included) against azl
#      fields --count of the same copy                   target: <= 5x
#      (read from ../shared/fixtures/generated beside the checkout, 8 MB;
#      skipped, with a note, when it is not there)
#   8. the check every write makes first (the file still the one at its path,
#      every page read unchanged on disk), timed alone by write_check_bench
#      after reading what azl set reads, twice (set's bulk write and its
#      flush each make it), against azl set --allow --text of step 3
#                                                          target: <= 0.10x
#
# md5sum reads every byte of the file once, so "fields within 1.5x of
# md5sum" says the listing costs about one pass over the file, however many
# tables it has.
#
# Usage: bench/run.sh [PATH/TO/azl [PATH/TO/many_tables_file [PATH/TO/write_check_bench]]]
#        (defaults: build/cli/azl, build/bench/many_tables_file,
#        build/bench/write_check_bench)
# Environment: RUNS (timed repetitions, default 10); SKIP_MDB_EXPORT=1 leaves
# out step 5 (mdbtools' mdb-export and mdb-tables, package "mdbtools").
# Uses hyperfine when installed (apt-get install hyperfine), else a bash
# loop over date +%s%N; peak memory needs /usr/bin/time (package "time").
# Exit status: 0 all targets met, 1 a target missed or a step failed.
set -euo pipefail
cd "$(dirname "$0")/.."

azl="$(realpath "${1:-build/cli/azl}")"
many_tables_file="$(realpath "${2:-build/bench/many_tables_file}")"
write_check_bench="$(realpath "${3:-build/bench/write_check_bench}")"
runs="${RUNS:-10}"
file="$(realpath tests/data/generated/scale-2000x40-jet4.mdb)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
scratch="$work/scratch.mdb"
missed=0

[[ -x "$azl" ]] || { echo "no azl at $azl; build it first" >&2; exit 1; }
[[ -x "$many_tables_file" ]] ||
  { echo "no many_tables_file at $many_tables_file; build it first" >&2; exit 1; }
[[ -x "$write_check_bench" ]] ||
  { echo "no write_check_bench at $write_check_bench; build it first" >&2; exit 1; }
if ! "$azl" fields "$file" >"$work/fields.txt" 2>"$work/err"; then
  echo "azl cannot list $file yet: $(cat "$work/err")" >&2
  exit 1
fi

# median_ms NAME PREPARE COMMAND...: median wall time in milliseconds.
median_ms() {
  local name="$1" prepare="$2"
  shift 2
  if command -v hyperfine >/dev/null; then
    local args=(--style none --warmup 2 --runs "$runs" --export-csv "$work/$name.csv")
    [[ -n "$prepare" ]] && args+=(--prepare "$prepare")
    hyperfine "${args[@]}" "$(printf '%q ' "$@")" >/dev/null
    # CSV columns: command,mean,stddev,median,user,system,min,max (seconds)
    awk -F, 'NR == 2 { printf "%.1f\n", $4 * 1000 }' "$work/$name.csv"
  else
    local times=() i start end
    for ((i = 0; i < runs + 2; i++)); do
      [[ -n "$prepare" ]] && bash -c "$prepare"
      start=$(date +%s%N)
      "$@" >/dev/null
      end=$(date +%s%N)
      ((i >= 2)) && times+=($(((end - start) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n |
      awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.1f\n", m / 1000 }'
  fi
}

peak_mib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }'
}

# check LABEL VALUE OP LIMIT: prints one result line, counts misses.
check() {
  local verdict=met
  awk -v v="$2" -v l="$4" "BEGIN { exit !(v $3 l) }" || { verdict=MISSED; missed=1; }
  printf '  %-44s %10s   target %s %s   %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

echo "azl: $("$azl" --version)   file: $(basename "$file") ($(stat -c %s "$file") bytes,"\
     "$(wc -l <"$work/fields.txt") text/memo fields)   runs: $runs"

md5_ms=$(median_ms md5 "" md5sum "$file")
fields_ms=$(median_ms fields "" "$azl" fields "$file")
echo "fields vs md5sum (median ms): md5sum $md5_ms, azl fields $fields_ms"
check "azl fields / md5sum" "$(awk -v a="$fields_ms" -v b="$md5_ms" 'BEGIN { printf "%.2f", a / b }')" "<=" 1.5

if [[ -x /usr/bin/time ]]; then
  check "peak memory, azl fields (MiB)" "$(peak_mib "$azl" fields "$file")" "<" 64
else
  echo "  peak memory: /usr/bin/time missing (apt-get install time)"; missed=1
fi

cp "$file" "$scratch"
if ! "$azl" set "$scratch" --allow --text >"$work/set.txt" 2>"$work/err"; then
  echo "azl set failed on a scratch copy: $(cat "$work/err")"
  exit 1
fi
# The copy must now show every text field True; otherwise the timing below
# would measure a run that did not do its work.
# (grep reads to the end: with -q it could stop at the first match, and
# azl's SIGPIPE would then make the pipeline fail under pipefail.)
if "$azl" fields "$scratch" | grep $'\tTEXT\tFalse$' >/dev/null; then
  echo "azl set left text fields False" >&2; exit 1
fi
echo "azl set changed $(wc -l <"$work/set.txt") fields"

# The copy is synced before each timed run: set ends with an fsync, which
# would otherwise also write out the 36 MB that cp left dirty in the page
# cache, and time the copy rather than azl.
prepare="cp $(printf '%q' "$file") $(printf '%q' "$scratch") && sync $(printf '%q' "$scratch")"
set_ms=$(median_ms set "$prepare" "$azl" set "$scratch" --allow --text)
fields_copy_ms=$(median_ms fields_copy "$prepare" "$azl" fields "$scratch")
echo "set vs fields on a fresh copy (median ms): azl set $set_ms, azl fields $fields_copy_ms"
check "azl set / azl fields" "$(awk -v a="$set_ms" -v b="$fields_copy_ms" 'BEGIN { printf "%.2f", a / b }')" "<=" 1.5
cp "$file" "$scratch"
check_ms=$("$write_check_bench" "$scratch" "$runs")
echo "the check before a write (median ms): $check_ms, twice per azl set of $set_ms"
check "2 x write check / azl set" "$(awk -v a="$check_ms" -v b="$set_ms" 'BEGIN { printf "%.3f", 2 * a / b }')" "<=" 0.10
if [[ -x /usr/bin/time ]]; then
  cp "$file" "$scratch"
  check "peak memory, azl set (MiB)" "$(peak_mib "$azl" set "$scratch" --allow --text)" "<" 64
fi

# 4 and 5: counting Nulls and zero-length strings.
if ! "$azl" fields --count "$file" >"$work/count.txt" 2>"$work/err"; then
  echo "azl fields --count failed: $(cat "$work/err")" >&2
  exit 1
fi
count_ms=$(median_ms count "" "$azl" fields --count "$file")
md5_again_ms=$(median_ms md5_again "" md5sum "$file")
echo "fields --count vs md5sum (median ms): md5sum $md5_again_ms, azl fields --count $count_ms"
check "azl fields --count / md5sum" \
  "$(awk -v a="$count_ms" -v b="$md5_again_ms" 'BEGIN { printf "%.2f", a / b }')" "<=" 1.5

if [[ "${SKIP_MDB_EXPORT:-}" == 1 ]]; then
  echo "  mdb-export: left out (SKIP_MDB_EXPORT=1)"
elif ! command -v mdb-export >/dev/null; then
  echo "  mdb-export: not installed (apt-get install mdbtools)"; missed=1
else
  # Every table exported once, as a user without azl would count: each
  # empty cell of a text or memo column is a Null or a zero-length string.
  mapfile -t tables < <(mdb-tables -1 "$file")
  start=$(date +%s%N)
  for t in "${tables[@]}"; do
    printf '%s\n' "$t"
    mdb-export "$file" "$t"
    printf '\n'
  done >"$work/export.txt"
  end=$(date +%s%N)
  export_ms=$(awk -v ns="$((end - start))" 'BEGIN { printf "%.1f", ns / 1e6 }')
  echo "fields --count vs mdb-export of ${#tables[@]} tables (ms): mdb-export $export_ms, azl fields --count $count_ms"
  check "mdb-export / azl fields --count" \
    "$(awk -v a="$export_ms" -v b="$count_ms" 'BEGIN { printf "%.1f", a / b }')" ">=" 10
  # The same sums, or the comparison would be of two different jobs. The
  # scale file's values are one line each, so a plain split on commas
  # outside quotes reads its CSV.
  awk -F'\t' 'NR == FNR { sum[$1 "\t" $2] = $5 + $6; next }
    /^$/ { table = ""; next }
    table == "" { table = $0; header = 1; next }
    header { n = split($0, names, ","); header = 0; next }
    { m = 0; cell = ""; q = 0
      for (i = 1; i <= length($0); i++) {
        c = substr($0, i, 1)
        if (c == "\"") q = !q
        if (c == "," && !q) { m++; if (cell == "") empty[table "\t" names[m]]++; cell = ""; continue }
        cell = cell c
      }
      m++; if (cell == "") empty[table "\t" names[m]]++ }
    END { bad = 0
      for (k in sum) if (sum[k] != empty[k] + 0) { bad++; if (bad <= 5) print "  differs: " k ": azl " sum[k] ", mdb-export " empty[k] + 0 }
      printf "  sums of NULLS and EMPTY against mdb-export: %d fields, %d differ\n", length(sum), bad
      exit bad > 0 }' "$work/count.txt" FS=, "$work/export.txt" || missed=1
fi

# 6: the work of set grows with the number of tables named, not faster.
# Files of 2,000 and 20,000 tables: the 400 of the bare-tables fixture and
# copies of its first; azl set then gives every table its property blob,
# so the timed run changes one value in place in each table's blob.
declare -A set_named_ms
for n in 2000 20000; do
  made="$work/tables-$n.mdb"
  "$many_tables_file" tests/data/generated/bare-tables-jet4.mdb Bare001 "$n" "$made" >/dev/null
  if ! "$azl" set "$made" --allow --text --memo >/dev/null 2>"$work/err"; then
    echo "azl set cannot give the $n tables their blobs: $(cat "$work/err")" >&2
    exit 1
  fi
  mapfile -t names < <("$azl" tables "$made")
  if ((${#names[@]} != n)) || "$azl" fields "$made" | grep $'\tFalse$' >/dev/null; then
    echo "the $n-table file is not as made: ${#names[@]} tables" >&2; exit 1
  fi
  copy="$work/tables-$n-scratch.mdb"
  prepare="cp $(printf '%q' "$made") $(printf '%q' "$copy") && sync $(printf '%q' "$copy")"
  set_named_ms[$n]=$(median_ms "set-$n" "$prepare" "$azl" set "$copy" --disallow --text "${names[@]}")
  rm -f "$copy"
done
echo "set naming every table (median ms): 2,000 tables ${set_named_ms[2000]}," \
     "20,000 tables ${set_named_ms[20000]}"
check "azl set, 20,000 / 2,000 tables named" \
  "$(awk -v a="${set_named_ms[20000]}" -v b="${set_named_ms[2000]}" 'BEGIN { printf "%.2f", a / b }')" "<=" 12

# 7: zero-length strings to Null on 100,000 rows, rows and indexes, against
# counting them.
big="$(realpath -m ../shared/fixtures/generated/empty-indexed-100k-jet4.mdb)"
if [[ -f "$big" ]]; then
  big_copy="$work/empty-indexed-100k.mdb"
  prepare="cp $(printf '%q' "$big") $(printf '%q' "$big_copy") && chmod u+w $(printf '%q' "$big_copy") && sync $(printf '%q' "$big_copy")"
  bash -c "$prepare"
  if ! "$azl" empty-to-null "$big_copy" >"$work/e2n.txt" 2>"$work/err" ||
     "$azl" fields --count "$big_copy" | awk -F'\t' '$6 != 0 { bad = 1 } END { exit !bad }'; then
    echo "azl empty-to-null did not do its work: $(cat "$work/err")" >&2
    exit 1
  fi
  e2n_ms=$(median_ms e2n "$prepare" "$azl" empty-to-null "$big_copy")
  count_big_ms=$(median_ms count_big "$prepare" "$azl" fields --count "$big_copy")
  echo "empty-to-null vs fields --count, 100,000 rows (median ms): azl empty-to-null $e2n_ms," \
       "azl fields --count $count_big_ms"
  check "azl empty-to-null / azl fields --count" \
    "$(awk -v a="$e2n_ms" -v b="$count_big_ms" 'BEGIN { printf "%.2f", a / b }')" "<=" 5
else
  echo "  empty-to-null: $big is not there; step 7 skipped"
fi

exit "$missed"
