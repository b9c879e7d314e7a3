#!/usr/bin/env bash
# Benchmarks of azl on the 2,000-table fixture, in one run:
#
#   1. azl fields FILE          against md5sum FILE        target: <= 1.5x
#   2. peak memory of azl fields (and of azl set)          target: < 64 MiB
#   3. azl set --allow --text FILE (all 2,000 tables, on a fresh scratch copy
#      each time, its syncs included) against azl fields of the same copy
#                                                          target: <= 1.5x
#
# md5sum reads every byte of the file once, so "fields within 1.5x of
# md5sum" says the listing costs about one pass over the file, however many
# tables it has.
#
# Usage: bench/run.sh [PATH/TO/azl]      (default: build/cli/azl)
# Environment: RUNS (timed repetitions, default 10).
# Uses hyperfine when installed (apt-get install hyperfine), else a bash
# loop over date +%s%N; peak memory needs /usr/bin/time (package "time").
# Exit status: 0 all targets met, 1 a target missed or a step failed.
set -euo pipefail
cd "$(dirname "$0")/.."

azl="$(realpath "${1:-build/cli/azl}")"
runs="${RUNS:-10}"
file="$(realpath tests/data/generated/scale-2000x40-jet4.mdb)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
scratch="$work/scratch.mdb"
missed=0

[[ -x "$azl" ]] || { echo "no azl at $azl; build it first" >&2; exit 1; }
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
if "$azl" fields "$scratch" | grep -q $'\tTEXT\tFalse$'; then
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
if [[ -x /usr/bin/time ]]; then
  cp "$file" "$scratch"
  check "peak memory, azl set (MiB)" "$(peak_mib "$azl" set "$scratch" --allow --text)" "<" 64
fi

exit "$missed"
