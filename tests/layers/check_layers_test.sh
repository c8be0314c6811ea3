#!/usr/bin/env bash
# check_layers.sh on a small tree: includes that point down pass; one that
# points up and ones that point sideways (between two features, between two
# platform services of one rank) fail, each named by file and line.
#   check_layers_test.sh <work-dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
rm -rf "$WORK" && mkdir -p "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$WORK/src
mkdir -p "$tree"/{base,platform/system,platform/image,platform/net,platform/web/chromium,iconify,update,main}
printf '#pragma once\n#include <string>\n' >"$tree/base/a.h"
printf '#include "platform/system/b.h"\n#include "base/a.h"\n' >"$tree/platform/system/b.cc"
printf '#include "platform/system/b.h"\n' >"$tree/platform/image/i.h"
printf '#include "platform/web/chromium/c.h"\n#include "platform/image/i.h"\n' >"$tree/platform/web/w.h"
printf '#include "base/a.h"\n#include "platform/web/w.h"\n#include "update/e.h"\n' >"$tree/main/m.cc"
printf '#include "iconify/d.h"\n' >"$tree/iconify/d.cc"
"$HERE/check_layers.sh" "$tree" >/dev/null || fail "a tree whose includes point down was refused"

printf '#pragma once\n#include "platform/system/b.h"\n' >"$tree/base/a.h"
printf '#include "platform/web/w.h"\n' >"$tree/platform/system/b.h"
printf '#pragma once\n#include "platform/net/n.h"\n' >"$tree/platform/image/i.h"
printf '#include "iconify/d.h"\n\n  #  include "update/e.h"\n' >"$tree/iconify/d.cc"
if "$HERE/check_layers.sh" "$tree" 2>"$WORK/errors"; then fail "an upward include passed"; fi
grep -q 'base/a.h:2: base includes platform/system/b.h, which is not below it' "$WORK/errors" ||
  fail "the upward include is not named: $(cat "$WORK/errors")"
grep -q 'platform/system/b.h:1: platform/system includes platform/web/w.h, which is not below it' \
  "$WORK/errors" || fail "the upward include between services is not named: $(cat "$WORK/errors")"
grep -q 'platform/image/i.h:2: platform/image includes platform/net/n.h, which is not below it' \
  "$WORK/errors" || fail "the sideways include between services is not named: $(cat "$WORK/errors")"
grep -q 'iconify/d.cc:3: iconify includes update/e.h, which is not below it' "$WORK/errors" ||
  fail "the sideways include is not named: $(cat "$WORK/errors")"
echo "layer check test passed"
