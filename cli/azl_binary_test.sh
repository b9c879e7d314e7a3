#!/usr/bin/env bash
# The built azl program as a script sees it: which stream each outcome goes
# to and which exit status it gives, and where it takes a database password
# from, and how it behaves beside another user of the database.
# Usage: azl_binary_test.sh PATH/TO/azl TEST-DATA-DIR PATH/TO/lock_holder
set -u
azl="$1"
data="$2"
lock_holder="$3"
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

# One writer at a time. While another process holds the file for writing, a
# writer is refused with the in-use error and changes nothing; a reader
# reads again until the write is over, so it never lists a write half made.
busy="$tmp/busy.mdb"
cp "$data/generated/no-props-jet4.mdb" "$busy"
flock "$busy" sleep 1.5 &
holder=$!
sleep 0.5
before="$(md5sum <"$busy")"
expect 1 '^$' '\(error 3045\)
$' -- set "$busy" --allow --text
expect 0 'Bare' '^$' -- fields "$busy"
if [[ "$(md5sum <"$busy")" != "$before" ]]; then echo "FAIL: a refused writer changed the file"; failures=$((failures + 1)); fi
wait "$holder"
expect 0 'Bare' '^$' -- set "$busy" --allow --text

# Two writers at once: each either finishes or is refused whole, so every
# text field ends with the value of one of them, never a mix.
both="$tmp/both.mdb"
cp "$data/generated/edge-jet4.mdb" "$both"
"$azl" set "$both" --allow --text >/dev/null 2>"$tmp/err1" </dev/null & p1=$!
"$azl" set "$both" --disallow --text >/dev/null 2>"$tmp/err2" </dev/null & p2=$!
wait "$p1"; s1=$?
wait "$p2"; s2=$?
for pair in "$s1:$tmp/err1" "$s2:$tmp/err2"; do
  status="${pair%%:*}" errfile="${pair#*:}"
  if [[ $status -ne 0 ]] && ! grep -q '(error 3045)' "$errfile"; then
    echo "FAIL: a concurrent writer failed otherwise: $(cat "$errfile")"; failures=$((failures + 1))
  fi
done
if [[ $s1 -ne 0 && $s2 -ne 0 ]]; then echo "FAIL: both concurrent writers were refused"; failures=$((failures + 1)); fi
# Whichever ran last, alone or after the other, leaves every text field with
# its value (allow: all True; disallow: all False); a mix means interleaving.
kinds="$("$azl" fields "$both" </dev/null | awk -F'\t' '$3 == "TEXT" {seen[$4] = 1} END {print length(seen)}')"
if [[ "$kinds" != 1 ]]; then echo "FAIL: concurrent writers left a mix of values"; failures=$((failures + 1)); fi

# Beside another user of the database (lock_holder plays one): writers are
# refused with the in-use error naming the user and write nothing; readers
# read, with a note on stderr. Once the user leaves, writers write.
held="$tmp/held.mdb"
cp "$data/generated/no-props-jet4.mdb" "$held"
mkfifo "$tmp/hold"
"$lock_holder" "$tmp/held.ldb" PC-OTHER Admin <"$tmp/hold" >"$tmp/holder.out" &
holder=$!
exec 3>"$tmp/hold"
for _ in $(seq 100); do grep -q holding "$tmp/holder.out" && break; sleep 0.05; done
before="$(md5sum <"$held")"
named="user 'Admin' on computer 'PC-OTHER'"
expect 1 '^$' "in use \\(it is open in another program: $named; try again once they have closed it\\).*\\(error 3045\\)
\$" -- set "$held" --allow --text
expect 1 '^$' "$named.*\\(error 3045\\)" -- flip "$held" Bare Title
expect 0 'Bare' "^azl: .*held\\.mdb: note: it is open in another program: $named; what is listed may change meanwhile
\$" -- fields "$held"
if [[ "$(md5sum <"$held")" != "$before" ]]; then echo "FAIL: a writer changed a file another user has open"; failures=$((failures + 1)); fi
# Told to, a writer goes on all the same and leaves the lock file alone.
lock_before="$(md5sum <"$tmp/held.ldb")"
expect 0 'Bare' '^$' -- set "$held" --allow --text --ignore-lock-file
if [[ "$(md5sum <"$tmp/held.ldb")" != "$lock_before" ]]; then echo "FAIL: --ignore-lock-file touched the lock file"; failures=$((failures + 1)); fi
exec 3>&-
wait "$holder"
if [[ -e "$tmp/held.ldb" ]]; then echo "FAIL: lock_holder left its lock file"; failures=$((failures + 1)); fi
# Bare.Title holds one zero-length string, which turning it off leaves in
# place: said on stderr, and the run still succeeds.
expect 0 'Bare' "^azl: .*held\\.mdb: warning: Bare	Title	1 row holds a zero-length string
\$" -- set "$held" --disallow --text
if [[ -e "$tmp/held.ldb" ]]; then echo "FAIL: azl left the lock file it made"; failures=$((failures + 1)); fi

# A lock file no one holds (left by a crash) blocks nobody; the last user
# to leave, azl here, removes it, as the engine's users do.
printf 'PC-GONE\0' >"$tmp/stale.ldb"; head -c 56 /dev/zero >>"$tmp/stale.ldb"
cp "$tmp/stale.ldb" "$tmp/stale-copy.ldb"
cp "$data/generated/no-props-jet4.mdb" "$tmp/stale.mdb"
expect 0 'Bare' '^$' -- set "$tmp/stale.mdb" --allow --text
if [[ -e "$tmp/stale.ldb" ]]; then echo "FAIL: azl left the lock file behind as the last user"; failures=$((failures + 1)); fi

# Standard streams closed by the caller: nothing azl prints lands in the
# database or in its lock file, which would otherwise get their numbers.
closed="$tmp/closed.mdb"
cp "$data/generated/empty-values-jet4.mdb" "$closed"
"$azl" set "$closed" --disallow --text --memo >/dev/null 2>&- </dev/null
cp "$tmp/stale-copy.ldb" "$tmp/closed.ldb"
"$azl" set "$closed" --allow --text --memo >&- 2>&- </dev/null
if ! cmp -s -n 4096 "$closed" "$data/generated/empty-values-jet4.mdb"; then
  echo "FAIL: output with a standard stream closed went into the database"; failures=$((failures + 1))
fi
expect 0 'All Empty' '^$' -- fields "$closed"
if [[ -e "$tmp/closed.ldb" && $(($(stat -c %s "$tmp/closed.ldb") % 64)) -ne 0 ]]; then
  echo "FAIL: output with a standard stream closed went into the lock file"; failures=$((failures + 1))
fi

# A reader that leaves before set prints: the changes are made and made
# durable all the same, and stderr says how many.
piped="$tmp/piped.mdb"
cp "$data/generated/no-props-jet4.mdb" "$piped"
{ sleep 0.5; "$azl" set "$piped" --allow --text --memo 2>"$tmp/err" </dev/null; echo $? >"$tmp/status"; } | true
if [[ "$(cat "$tmp/status")" != 1 ]] ||
   ! grep -Eq '^azl: cannot write the output; [0-9]+ changes? (was|were) made to ' "$tmp/err"; then
  echo "FAIL: set with its reader gone -> status $(cat "$tmp/status"), stderr: $(cat "$tmp/err")"
  failures=$((failures + 1))
fi
expect 0 'Bare	Title	TEXT	True' '^$' -- fields "$piped"

# Asked to stop part-way through set (SIGINT, SIGTERM, SIGHUP at several
# points of a bulk write over 2,000 tables): the write under way finishes
# or never starts, the changes made are printed (as many lines as fields
# changed in the file), the file reads, no lock file is left, and the exit
# status is 128 + the signal's number (0 when it came too late to matter).
scale="$data/generated/scale-2000x40-jet4.mdb"
true_before="$("$azl" fields "$scale" </dev/null | grep -c $'\tTEXT\tTrue$' || true)"
for signal in INT:2 TERM:15 HUP:1; do
  for delay in 0.05 0.3 0.6; do
    name="${signal%%:*}" number="${signal#*:}"
    cp "$scale" "$tmp/stop.mdb"
    "$azl" set "$tmp/stop.mdb" --allow --text >"$tmp/stop.out" 2>"$tmp/stop.err" </dev/null &
    pid=$!
    sleep "$delay"
    kill -s "$name" "$pid" 2>/dev/null || true
    wait "$pid" && status=0 || status=$?
    printed="$(wc -l <"$tmp/stop.out")"
    true_now="$("$azl" fields "$tmp/stop.mdb" </dev/null | grep -c $'\tTEXT\tTrue$' || true)"
    sound=1
    if [[ $status -ne 0 ]]; then
      [[ $status -eq $((128 + number)) ]] || sound=0
      grep -q "stopped by signal $number; $printed changes\? w" "$tmp/stop.err" || sound=0
    fi
    [[ $((true_now - true_before)) -eq $printed && ! -e "$tmp/stop.ldb" ]] || sound=0
    if [[ $sound -ne 1 ]]; then
      echo "FAIL: SIG$name after ${delay}s: status $status, $printed lines, $((true_now - true_before)) changed, stderr: $(cat "$tmp/stop.err")"
      failures=$((failures + 1))
    fi
  done
done

# A listing never mixes two writes: while set turns every text field on and
# off in a loop, each fields run either prints a listing of one state (all
# True or all False) or prints nothing and fails with 3197.
cp "$scale" "$tmp/torn.mdb"
"$azl" set "$tmp/torn.mdb" --allow --text >/dev/null </dev/null
( for round in 1 2 3 4 5 6; do
    "$azl" set "$tmp/torn.mdb" --disallow --text >/dev/null 2>&1 </dev/null
    "$azl" set "$tmp/torn.mdb" --allow --text >/dev/null 2>&1 </dev/null
  done ) &
writer=$!
while kill -0 "$writer" 2>/dev/null; do
  "$azl" fields "$tmp/torn.mdb" >"$tmp/torn.out" 2>"$tmp/torn.err" </dev/null && status=0 || status=$?
  kinds="$(awk -F'\t' '$3 == "TEXT" {seen[$4] = 1} END {print length(seen)}' "$tmp/torn.out")"
  if [[ $status -eq 0 && "$kinds" != 1 ]] ||
     [[ $status -ne 0 && ( -s "$tmp/torn.out" || ! "$(cat "$tmp/torn.err")" =~ "(error 3197)" ) ]]; then
    echo "FAIL: a listing beside a writer: status $status, $kinds values, $(cat "$tmp/torn.err")"
    failures=$((failures + 1))
    break
  fi
done
wait "$writer"

# The help names the way around the lock file as the risk it is.
expect 0 '--ignore-lock-file.*RISK: if Access, another program or another azledit has' '^$' -- --help

if [[ $failures -ne 0 ]]; then exit 1; fi
echo "ok"
