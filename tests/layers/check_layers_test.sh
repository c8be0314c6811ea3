#!/usr/bin/env bash
# check_layers.sh on a small tree and graph: includes along the graph pass;
# an include the graph does not have (upwards, or sideways between two
# features or two platform services), a link no source needs, a cycle, a
# folder in no library and a namespace not the folder's each fail, named.
#   check_layers_test.sh <work-dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
rm -rf "$WORK" && mkdir -p "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$WORK/src
graph=$WORK/layers.txt
mkdir -p "$tree"/{base,platform/system,platform/image,platform/net,platform/web/chromium,iconify,update,app}
printf '#pragma once\n#include <string>\nnamespace base {}\n' >"$tree/base/a.h"
printf '#include "platform/system/b.h"\n#include "base/a.h"\nnamespace platform {}\n' \
  >"$tree/platform/system/b.cc"
printf '#include "platform/system/b.h"\n' >"$tree/platform/image/i.h"
printf '#include "platform/net/n.h"\n' >"$tree/platform/net/n.cc"
printf '#include "platform/web/chromium/c.h"\n#include "platform/image/i.h"\n' \
  >"$tree/platform/web/w.h"
printf 'namespace platform::chromium {}\n' >"$tree/platform/web/chromium/c.h"
printf '#include "base/a.h"\n#include "platform/web/w.h"\n#include "update/e.h"\n' >"$tree/app/m.cc"
printf '#include "iconify/d.h"\nnamespace iconify {\nnamespace {}\n}\n' >"$tree/iconify/d.cc"
printf '#include "base/a.h"\n' >"$tree/update/e.h"
cat >"$graph" <<'GRAPH'
base: 
platform/system: base
platform/image: platform/system
platform/net: 
platform/web: platform/image
iconify: 
update: base
app: base platform/web update
GRAPH
"$HERE/check_layers.sh" "$tree" "$graph" >/dev/null || fail "a tree that keeps to its graph was refused"

printf '#pragma once\n#include "platform/system/b.h"\n' >"$tree/base/a.h"
printf '#pragma once\n#include "platform/net/n.h"\n' >"$tree/platform/image/i.h"
printf '#include "iconify/d.h"\n\n  #  include "update/e.h"\n' >"$tree/iconify/d.cc"
printf 'namespace web {}\n' >"$tree/platform/web/chromium/c.h"
mkdir -p "$tree/tools" && printf '\n' >"$tree/tools/t.cc"
sed -i 's/^update: base$/update: base iconify/; s/^iconify: $/iconify: update/' "$graph"
if "$HERE/check_layers.sh" "$tree" "$graph" 2>"$WORK/errors"; then fail "a tree off its graph passed"; fi
expect() { grep -qF "$1" "$WORK/errors" || fail "$2 is not named: $(cat "$WORK/errors")"; }
expect 'base/a.h:2: base includes platform/system/b.h, but its library does not link platform/system' \
  "the upward include"
expect 'platform/image/i.h:2: platform/image includes platform/net/n.h, but its library does not link platform/net' \
  "the sideways include between services"
expect 'layers.txt: update links iconify, which none of its sources includes' "the link no source needs"
expect 'layers.txt: the libraries link in a cycle: ' "the cycle"
expect 'platform/web/chromium/c.h:1: namespace web in the folder platform/web (its namespace is platform)' \
  "the namespace not the folder's"
expect 'tools/t.cc: the folder tools is in no library' "the folder in no library"
echo "layer check test passed"
