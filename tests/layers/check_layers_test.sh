#!/usr/bin/env bash
# check_layers.sh on a small tree: includes that point down pass; one that
# points up and one that points sideways (between two Parts) fail, each named
# by file and line.
#   check_layers_test.sh <work-dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
rm -rf "$WORK" && mkdir -p "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$WORK/src
mkdir -p "$tree"/{base,platform/chromium,iconify,update,main}
printf '#pragma once\n#include <string>\n' >"$tree/base/a.h"
printf '#include "platform/b.h"\n#include "base/a.h"\n' >"$tree/platform/b.cc"
printf '#include "platform/chromium/c.h"\n' >"$tree/platform/b.h"
printf '#include "base/a.h"\n#include "platform/b.h"\n#include "update/e.h"\n' >"$tree/main/m.cc"
printf '#include "iconify/d.h"\n' >"$tree/iconify/d.cc"
"$HERE/check_layers.sh" "$tree" >/dev/null || fail "a tree whose includes point down was refused"

printf '#pragma once\n#include "platform/b.h"\n' >"$tree/base/a.h"
printf '#include "iconify/d.h"\n\n  #  include "update/e.h"\n' >"$tree/iconify/d.cc"
if "$HERE/check_layers.sh" "$tree" 2>"$WORK/errors"; then fail "an upward include passed"; fi
grep -q 'base/a.h:2: base includes platform/b.h, which is not below it' "$WORK/errors" ||
  fail "the upward include is not named: $(cat "$WORK/errors")"
grep -q 'iconify/d.cc:3: iconify includes update/e.h, which is not below it' "$WORK/errors" ||
  fail "the sideways include is not named: $(cat "$WORK/errors")"
echo "layer check test passed"
