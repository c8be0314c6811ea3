#!/usr/bin/env bash
# Checks the source tree against the build's graph of its libraries
# (layers.txt, written by src/CMakeLists.txt: "folder: folder folder ...",
# the folders of the libraries each one links directly):
#   - a file includes headers of its own folder, or of a folder its library
#     links directly: an include the graph does not have is named;
#   - a library links no folder its sources do not include;
#   - the graph has no cycle, so every include points down;
#   - every folder is in the graph, and every file's namespace is its
#     folder's first name (platform/web -> platform, platform::chromium).
# A folder is a path's first name, or for the platform layer its service
# (platform/web/chromium/x.h -> platform/web).
#   check_layers.sh <src-dir> <layers.txt>
set -euo pipefail
SRC=${1:?usage: check_layers.sh <src-dir> <layers.txt>}
GRAPH=${2:?usage: check_layers.sh <src-dir> <layers.txt>}

declare -A links  # folder -> " linked linked " (spaces around each)
declare -A used   # "folder linked" -> 1 when an include needs it
while IFS= read -r line; do
  [ -z "$line" ] && continue
  links[${line%%:*}]=" ${line#*:} "
done <"$GRAPH"

folder() {
  local top=${1%%/*} rest=${1#*/}
  if [ "$top" = platform ] && [ "$rest" != "$1" ] && [ "${rest#*/}" != "$rest" ]; then
    echo "platform/${rest%%/*}"
  else
    echo "$top"
  fi
}

bad=0
complain() {
  echo "$1" >&2
  bad=1
}

while IFS= read -r file; do
  from=$(folder "${file#"$SRC"/}")
  if [ -z "${links[$from]+set}" ]; then
    complain "$file: the folder $from is in no library of the build's graph"
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    included=$(sed -E 's/^[^"]*"([^"]*)".*$/\1/' <<<"${hit#*:}")
    to=$(folder "$included")
    [ "$from" = "$to" ] && continue
    if [[ "${links[$from]}" == *" $to "* ]]; then
      used["$from $to"]=1
    else
      complain "$file:$line: $from includes $included, but its library does not link $to"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  # The first named namespace a file opens is its folder's.
  top=${from%%/*}
  if hit=$(grep -m1 -nE '^namespace [A-Za-z_]' "$file"); then
    name=$(sed -E 's/^[0-9]+:namespace ([A-Za-z_]+).*$/\1/' <<<"$hit")
    [ "$name" = "$top" ] ||
      complain "$file:${hit%%:*}: namespace $name in the folder $from (its namespace is $top)"
  fi
done < <(find "$SRC" -name '*.h' -o -name '*.cc' | sort)

for from in "${!links[@]}"; do
  for to in ${links[$from]}; do
    [ -n "${used["$from $to"]+set}" ] || complain "$GRAPH: $from links $to, which none of its sources includes"
  done
done

# Every folder and the folders it links, as pairs for tsort.
pairs=$(for from in "${!links[@]}"; do
  echo "$from $from"
  for to in ${links[$from]}; do echo "$to $from"; done
done)
if ! loop=$(tsort 2>&1 >/dev/null <<<"$pairs"); then
  complain "$GRAPH: the libraries link in a cycle: $(grep -v 'input contains a loop' <<<"$loop" |
    sed 's/^tsort: //' | tr '\n' ' ')"
fi

if [ "$bad" -ne 0 ]; then exit 1; fi
echo "every include points down the build's graph"
