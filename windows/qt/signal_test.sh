#!/usr/bin/env bash
# The window asked to stop (SIGINT, SIGTERM, SIGHUP) while it shows a
# database: it ends as when closed, exit 128 + the signal's number, the
# database closed and its lock file released, the file as it was.
# Usage: signal_test.sh AZLEDIT DATABASE
set -u
azledit="$1"
database="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
for signal in INT:2 TERM:15 HUP:1; do
  name="${signal%%:*}" number="${signal#*:}"
  cp "$database" "$tmp/shown.mdb"
  QT_QPA_PLATFORM=offscreen "$azledit" "$tmp/shown.mdb" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [[ -e "$tmp/shown.ldb" ]] && break; sleep 0.1; done
  if [[ ! -e "$tmp/shown.ldb" ]]; then
    echo "FAIL: SIG$name: the window never opened the database"; failures=$((failures + 1))
  fi
  kill -s "$name" "$pid"
  wait "$pid" && status=0 || status=$?
  if [[ $status -ne $((128 + number)) || -e "$tmp/shown.ldb" ]] || ! cmp -s "$database" "$tmp/shown.mdb"; then
    echo "FAIL: SIG$name: status $status, lock file $( [[ -e "$tmp/shown.ldb" ]] && echo left || echo gone)"
    failures=$((failures + 1))
  fi
done
if [[ $failures -ne 0 ]]; then exit 1; fi
echo ok
