#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or of
# another folder of its own layer. The layers, lowest first (as src/CMakeLists.txt
# links them); the platform layer counts service by service:
#   base < platform/system < platform/image, plist, net, rich_text
#        < platform/desktop < platform/web
#        < ansi < iconify, launchagents, update < main, thumbnailer, actions
#   check_layers.sh <src-dir>
set -euo pipefail
SRC=${1:?usage: check_layers.sh <src-dir>}

rank() {
  case "$1" in
    base) echo 0 ;;
    platform/system) echo 1 ;;
    platform/image | platform/plist | platform/net | platform/rich_text) echo 2 ;;
    platform/desktop) echo 3 ;;
    platform/web) echo 4 ;;
    ansi) echo 5 ;;
    iconify | launchagents | update) echo 6 ;;
    main | thumbnailer | actions) echo 7 ;;
    *) echo -1 ;;
  esac
}

# The layer a path below src/ is in: its first folder, or for the platform
# layer its service folder (platform/web/chromium/x.h -> platform/web).
layer() {
  local top=${1%%/*} rest=${1#*/}
  if [ "$top" = platform ] && [ "$rest" != "$1" ] && [ "${rest#*/}" != "$rest" ]; then
    echo "platform/${rest%%/*}"
  else
    echo "$top"
  fi
}

bad=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  included=$(sed -E 's/^[^"]*"([^"]*)".*$/\1/' <<<"${rest#*:}")
  from=$(layer "${file#"$SRC"/}")
  to=$(layer "$included")
  [ "$from" = "$to" ] && continue
  from_rank=$(rank "$from")
  to_rank=$(rank "$to")
  if [ "$from_rank" -lt 0 ]; then
    echo "$file: the folder $from is in no layer" >&2
    bad=1
  elif [ "$to_rank" -lt 0 ]; then
    echo "$file:$line: includes $included, which is in no layer" >&2
    bad=1
  elif [ "$to_rank" -ge "$from_rank" ]; then
    echo "$file:$line: $from includes $included, which is not below it" >&2
    bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cc' "$SRC")

if [ "$bad" -ne 0 ]; then exit 1; fi
echo "every include points down"
