#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
#
#   fuzz/run.sh [seconds-per-target] [target...]
#
# Defaults: 60 seconds, every target. The build goes to build-fuzz/, the
# seeds (made here from the test fixtures, never committed) and the growing
# corpora to build-fuzz/fuzz-work/. Crash inputs land in
# build-fuzz/fuzz-work/<target>-findings/ as crash-*, leak-*, timeout-* or oom-*.
# Exits non-zero as soon as a target reports a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then targets=(fuzz_read fuzz_write); fi

build=build-fuzz
work="$build/fuzz-work"
CC=clang CXX=clang++ cmake -S . -B "$build" -DAZL_BUILD_FUZZ=ON -DAZL_BUILD_GUI=OFF \
  -DAZL_BUILD_TESTS=OFF -DAZL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${AZL_BUILD_JOBS:-2}" --target "${targets[@]}"

# Seeds: every fixture up to 600 KB whole (the only readable ACE file is
# 532 KB), the first 64 pages of the bigger ones (their header and catalog
# definition; most of their rows lie further on), and the saved regression
# inputs. Bigger inputs would slow every run down. The 36 MB
# scale file is left out: it only slows every run down.
seeds="$work/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
for f in tests/data/real/*.mdb tests/data/real/*.accdb tests/data/generated/*.mdb \
         tests/data/generated/*.accdb; do
  case "$f" in *scale-*) continue ;; esac
  size="$(stat -c %s "$f")"
  if [ "$size" -le $((600 * 1024)) ]; then
    cp "$f" "$seeds/"
  else
    head -c $((64 * 4096)) "$f" >"$seeds/head64-$(basename "$f")"
  fi
done
cp fuzz/regressions/* "$seeds/" 2>/dev/null || true
# fuzz_write reads its choices from bytes after the last whole page (see
# fuzz/fuzz_cases.h). Give it a start on faults and on many writes.
tail_of() { printf "$1" | cat "tests/data/real/$2" - >"$seeds/$3"; }
tail_of '\x07\x00\x01\x02\x03\x04\x05\x06' jet3-4-tables-azl-mixed.mdb tail-jet3-seven-writes.mdb
tail_of '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x05' jet4-no-password-sibling.mdb tail-jet4-fail-at-2.mdb
tail_of '\x01\x03\x00\x00\x00\x00\x00\x00\x00\x06' jet4-nonascii-column-name.mdb tail-jet4-drop-at-3.mdb

status=0
for target in "${targets[@]}"; do
  corpus="$work/$target"
  findings="$work/$target-findings"
  mkdir -p "$corpus" "$findings"
  echo "== $target: $seconds s"
  # One process (no -jobs/-workers): the machine's cores are shared. The
  # timeout is generous for the same reason: on a busy machine an input that
  # runs in milliseconds alone has stalled past 10 s.
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
      -max_len=600000 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "$seeds" 2>"$work/$target.log"; then
    tail -n 60 "$work/$target.log"
    echo "== $target: FINDING (log: $work/$target.log)"
    status=1
    break
  fi
  grep -E '^(stat::number_of_executed_units|Done)' "$work/$target.log" || true
done
exit "$status"
