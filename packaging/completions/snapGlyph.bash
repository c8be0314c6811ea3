# bash completion for snapGlyph: options, a number after -d, and for paths
# folders and link files (.webloc, .desktop, .url in any case).
_snapGlyph() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if [[ $prev == -d ]]; then
    COMPREPLY=($(compgen -W '1 2 3 5 10' -- "$cur"))
    return
  fi
  if [[ $COMP_CWORD -eq 1 && ( $cur == -- || $cur == --* ) ]]; then
    COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
    return
  fi
  if [[ $cur == [-+]* ]]; then
    COMPREPLY=($(compgen -W '-f -v -ni +js -js +j -j +p -p -d -a -w -u -h' -- "$cur"))
    return
  fi
  local IFS=$'\n' path
  COMPREPLY=($(compgen -d -- "$cur"))
  for path in $(compgen -f -- "$cur"); do
    [[ -d $path ]] && continue
    [[ $path == *.webloc || $path == *.desktop || ${path,,} == *.url ]] && COMPREPLY+=("$path")
  done
  compopt -o filenames 2>/dev/null
}
complete -F _snapGlyph snapGlyph
