#!/usr/bin/env bash
# The manual page is clean for mandoc and groff, and the bash completion
# loads and completes options, -d values and paths.
#   check_docs.sh <source-dir> <work-dir>
set -euo pipefail
SOURCE=$1
WORK=$2
rm -rf "$WORK" && mkdir -p "$WORK/dir/sub"
fail() { echo "FAIL: $*" >&2; exit 1; }

mandoc -Tlint -W warning "$SOURCE/doc/snapGlyph.1" || fail "mandoc -Tlint"
warnings=$(groff -man -ww -z "$SOURCE/doc/snapGlyph.1" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"

touch "$WORK/dir/page.webloc" "$WORK/dir/notes.txt"
cd "$WORK/dir"
out=$(bash --norc -c '
  source /usr/share/bash-completion/bash_completion 2>/dev/null || true
  source "$0"
  complete -p snapGlyph >/dev/null || exit 3
  t() { COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); COMPREPLY=(); _snapGlyph
        printf "%s " "${COMPREPLY[@]}"; echo; }
  t snapGlyph -n; t snapGlyph -d ""; t snapGlyph ""; t snapGlyph --ver
' "$SOURCE/packaging/completions/snapGlyph.bash") || fail "the completion does not load"
expected="-ni 
1 2 3 5 10 
sub page.webloc 
--version "
[ "$out" = "$expected" ] || fail "completions: $out"
echo "doc checks passed"
