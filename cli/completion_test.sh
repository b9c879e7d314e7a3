#!/usr/bin/env bash
# The bash completion of azl (cli/azl.bash-completion), called as readline
# calls it: COMP_WORDS and COMP_CWORD set, COMPREPLY read back. Table and
# field names come from the built azl reading a fixture.
# Usage: completion_test.sh AZL COMPLETION-FILE TEST-DATA-DIR
set -u
azl="$1"
completion="$2"
data="$3"
# shellcheck source=azl.bash-completion
source "$completion"
edge="$data/generated/edge-jet4.mdb"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# complete WORD... : the reply for the last word, sorted, one a line. The
# program word is the built azl, as a path typed on the line would be.
complete_line() {
  COMP_WORDS=("$azl" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _azl
  if [ "${#COMPREPLY[@]}" -gt 0 ]; then printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort; fi
}

# expect "WHAT" "EXPECTED (lines)" WORD...
expect() {
  local what="$1" expected="$2"
  shift 2
  local got
  got="$(complete_line "$@")"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what: azl $*"
    echo "  expected: $(printf '%q' "$expected")"
    echo "  got:      $(printf '%q' "$got")"
    failures=$((failures + 1))
  fi
}

nl=$'\n'
# Commands.
expect "every command" "empty-to-null${nl}fields${nl}flip${nl}set${nl}tables" ""
expect "a command from its start" "fields${nl}flip" "f"
expect "a command after an option" "set" "--dry-run" "s"
expect "no command for a word that fits none" "" "x"

# Options: the command's own, wherever they stand.
expect "an option of set" "--allow" "set" "--al"
expect "options of fields after FILE" "--count" "fields" "$edge" "--c"
expect "options before the command" "--help" "--h"
expect "an option before FILE" "--dry-run" "flip" "--d"
expect "an option of empty-to-null" "--memo" "empty-to-null" "$edge" "--m"
expect "no option after --" "" "fields" "--" "$edge" "--c"

# FILE: folders and databases, whatever the case of the extension.
mkdir "$tmp/folder"
touch "$tmp/a.mdb" "$tmp/b.ACCDB" "$tmp/c.txt" "$tmp/a.mdb.bak"
expect "databases and folders" "$tmp/a.mdb${nl}$tmp/b.ACCDB${nl}$tmp/folder" "tables" "$tmp/"
expect "a database from its start" "$tmp/b.ACCDB" "fields" "$tmp/b"

# TABLE: the file's own tables (not the "MSys" ones), as azl tables lists
# them; a name with a space comes back escaped, or bare inside a quote.
tables="$(LC_ALL=C sort <("$azl" tables "$edge"))"
[ "$(wc -l <<<"$tables")" -gt 100 ] || { echo "FAIL: azl tables $edge: $tables"; failures=$((failures + 1)); }
expect "every table" "$(sed 's/ /\\ /g' <<<"$tables")" "fields" "$edge" ""
expect "a table from its start" "Empty\\ Table" "set" "$edge" "--allow" "Em"
expect "a table in an open quote" "Empty Table" "fields" "$edge" "'Em"
expect "a table after the first" "Orders" "fields" "$edge" "Customers" "Or"
expect "a table after --" "Orders" "fields" "--" "$edge" "Or"
expect "a table of empty-to-null" "Orders" "empty-to-null" "$edge" "Or"
expect "the FILE given quoted" "Orders" "fields" "'$edge'" "Or"
expect "no table for tables" "" "tables" "$edge" ""
expect "no table for a missing file" "" "fields" "$tmp/missing.mdb" ""
expect "no table for a file of another kind" "" "fields" "$tmp/c.txt" ""

# FIELD (flip): the fields of the table named, then nothing more.
expect "the fields of a table" "City${nl}First\\ \\ Name${nl}Größe${nl}Name${nl}Notes" \
  "flip" "$edge" "Customers" ""
expect "a field of a table named with a space" "Name" "flip" "$edge" "Empty\\ Table" "N"
expect "nothing after FIELD" "" "flip" "$edge" "Customers" "City" ""

if [ "$failures" -gt 0 ]; then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "completion: passed"
