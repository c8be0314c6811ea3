#!/usr/bin/env bash
# scripts/demo keeps to itself: with a fake HOME (and XDG folders) around it,
# none of them is touched, and the demo's own folder holds the icons.
#   check_demo.sh <source-dir> <work-dir>
set -euo pipefail
SOURCE=$1
WORK=$2
rm -rf "$WORK" && mkdir -p "$WORK/home" "$WORK/data" "$WORK/cache" "$WORK/config"
fail() { echo "FAIL: $*" >&2; exit 1; }

HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" \
  XDG_CONFIG_HOME="$WORK/config" SNAPGLYPH_DEMO_BUILD="$SOURCE/build-package" \
  "$SOURCE/scripts/demo" >"$WORK/out" 2>&1 || { cat "$WORK/out"; fail "the demo failed"; }
cat "$WORK/out"
for folder in home data cache config; do
  left=$(find "$WORK/$folder" -mindepth 1 | head -n 5)
  [ -z "$left" ] || fail "the demo wrote into the user's $folder: $left"
done
[ "$(grep -c ' -> done: ' "$WORK/out")" -eq 4 ] || fail "not every demo page got its icon"
grep -q '^dbus-daemon\[' "$WORK/out" && fail "bus chatter in the output"
[ -s "$SOURCE/demo-out/contact-sheet.png" ] || fail "no contact sheet"
[ -d "$SOURCE/demo-out/home/.local/share/snapGlyph/icons" ] || fail "no icons in the demo's home"
echo "demo checks passed"
