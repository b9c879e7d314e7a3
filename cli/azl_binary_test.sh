#!/usr/bin/env bash
# The built azl program as a script sees it: which stream each outcome goes
# to and which exit status it gives, and where it takes a database password
# from. Usage: azl_binary_test.sh PATH/TO/azl TEST-DATA-DIR
set -u
azl="$1"
data="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect STATUS STDOUT-REGEX STDERR-REGEX -- ARGS...   (stdin is /dev/null,
# so azl never finds a terminal to ask for a password on)
expect() {
  local status="$1" out_re="$2" err_re="$3"
  shift 4
  "$azl" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
  local got=$?
  local out err
  out="$(cat "$tmp/out"; echo .)"
  err="$(cat "$tmp/err"; echo .)"
  if [[ $got -ne $status || ! ${out%.} =~ $out_re || ! ${err%.} =~ $err_re ]]; then
    echo "FAIL: azl $* -> status $got (want $status), or the output below does not match"
    echo "  stdout: $(head -c 300 "$tmp/out")"
    echo "  stderr: $(head -c 300 "$tmp/err")"
    failures=$((failures + 1))
  fi
}

expect 0 '^azl [0-9]+\.[0-9]+\.[0-9]+
$' '^$' -- --version
expect 0 '^Usage: azl tables' '^$' -- --help
expect 2 '^$' '^azl: no command given
Usage: azl' --
expect 2 '^$' '^azl: set: give --text, --memo or both' -- set x.mdb --allow
expect 1 '^$' '^azl: /nonexistent-dir/x\.mdb: .*\(error [0-9]+\)
$' -- tables /nonexistent-dir/x.mdb

locked="$data/real/jet4-password-protected.mdb"
unset AZL_PASSWORD
expect 1 '^$' '\(error 3031\)
$' -- tables "$locked"
export AZL_PASSWORD=password
expect 0 '^Table1
$' '^$' -- tables "$locked"
export AZL_PASSWORD=wrong-secret
expect 1 '^$' '\(error 3031\)
$' -- tables "$locked"
if grep -q wrong-secret "$tmp/out" "$tmp/err"; then echo "FAIL: the password was printed"; failures=$((failures + 1)); fi
unset AZL_PASSWORD

if [[ $failures -ne 0 ]]; then exit 1; fi
echo "ok"
