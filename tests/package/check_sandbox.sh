#!/usr/bin/env bash
# A test binary started by hand, with an ordinary home and no session bus,
# writes nothing into that home and leaves nothing behind.
#   check_sandbox.sh <test-binary> <gtest-filter> <work-dir>
set -euo pipefail
BINARY=$1
FILTER=$2
WORK=$3
rm -rf "$WORK" && mkdir -p "$WORK/home" "$WORK/tmp"
fail() { echo "FAIL: $*" >&2; exit 1; }
env -u SNAPGLYPH_TEST_SANDBOX -u DBUS_SESSION_BUS_ADDRESS -u XDG_DATA_HOME -u XDG_CONFIG_HOME \
  -u XDG_CACHE_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR -u XDG_DATA_DIRS \
  HOME="$WORK/home" TMPDIR="$WORK/tmp" "$BINARY" --gtest_filter="$FILTER" >"$WORK/out" 2>&1 ||
  fail "the test failed: $(tail -20 "$WORK/out")"
grep -q "1 test from" "$WORK/out" || fail "no test ran: $(tail -5 "$WORK/out")"
left=$(find "$WORK/home" "$WORK/tmp" -mindepth 1 | head -5)
[ -z "$left" ] || fail "left behind: $left"
echo "the binary kept to itself"
