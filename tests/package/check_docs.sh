#!/usr/bin/env bash
# The manual page is clean for mandoc and groff, and the completions of
# bash, fish and zsh load and complete options, -d values and paths.
#   check_docs.sh <source-dir> <work-dir>
set -euo pipefail
SOURCE=$1
WORK=$2
rm -rf "$WORK" && mkdir -p "$WORK/dir/sub"
fail() { echo "FAIL: $*" >&2; exit 1; }

mandoc -Tlint -W warning "$SOURCE/doc/snapGlyph.1" || fail "mandoc -Tlint"
warnings=$(groff -man -ww -z "$SOURCE/doc/snapGlyph.1" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"

# Every link kind is offered, other files are not, in each shell.
touch "$WORK/dir/page.webloc" "$WORK/dir/link.desktop" "$WORK/dir/short.url" \
  "$WORK/dir/WIN.URL" "$WORK/dir/notes.txt"
cd "$WORK/dir"
out=$(bash --norc -c '
  source /usr/share/bash-completion/bash_completion 2>/dev/null || true
  source "$0"
  complete -p snapGlyph >/dev/null || exit 3
  t() { COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); COMPREPLY=(); _snapGlyph
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "; echo; }
  t snapGlyph -n; t snapGlyph -d ""; t snapGlyph ""; t snapGlyph --ver
' "$SOURCE/packaging/completions/snapGlyph.bash") || fail "the bash completion does not load"
expected="-ni 
1 10 2 3 5 
WIN.URL link.desktop page.webloc short.url sub 
--version "
[ "$out" = "$expected" ] || fail "bash completions: $out"

# fish: its own completion engine, on the file as installed.
out=$(fish --no-config -c "source $SOURCE/packaging/completions/snapGlyph.fish
  for line in 'snapGlyph -n' 'snapGlyph -d ' 'snapGlyph '
    complete -C \$line | string replace -r '\t.*' '' | sort | string join ' '
  end") || fail "the fish completion does not load"
expected="-ni
1 10 2 3 5
+js WIN.URL link.desktop page.webloc short.url sub/"
[ "$out" = "$expected" ] || fail "fish completions: $out"

# zsh: the options and the file pattern the completion hands _arguments,
# the pattern matched by zsh itself.
out=$(zsh -f -c '
  _arguments() { specs=("$@") }
  source "$0" || exit 3
  for spec in "${specs[@]}"; do
    [[ $spec == -ni* || $spec == -d* ]] && print -r -- "${spec%%\[*}"
    if [[ $spec == "*:path:_files -g "* ]]; then
      pattern=${${spec#*-g \"}%\"}
      print -r -- ${~pattern}
    fi
  done
' "$SOURCE/packaging/completions/_snapGlyph") || fail "the zsh completion does not load"
expected="-ni
-d
WIN.URL link.desktop page.webloc short.url"
[ "$out" = "$expected" ] || fail "zsh completions: $out"
echo "doc checks passed"
