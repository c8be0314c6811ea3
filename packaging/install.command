#!/usr/bin/env bash
# snapGlyph installer, shipped at the top level of every release archive.
# Installs the snapGlyph binary next to this script over the installed one.
#   ./install.command [-y]        -y: no questions
# The target is $SNAPGLYPH_INSTALL_TARGET (set by `snapGlyph -u` to the running
# executable), else the snapGlyph on PATH, else /usr/local/bin/snapGlyph.
set -euo pipefail
cd "$(dirname "$0")"

assume_yes=0
for arg in "$@"; do
  case "$arg" in
    -y) assume_yes=1 ;;
    *) echo "install.command: unknown option $arg" >&2; exit 2 ;;
  esac
done

target=${SNAPGLYPH_INSTALL_TARGET:-$(command -v snapGlyph || echo /usr/local/bin/snapGlyph)}
if [ ! -f ./snapGlyph ]; then
  echo "install.command: no snapGlyph binary beside this script" >&2
  exit 1
fi

if [ "$assume_yes" -ne 1 ]; then
  read -r -p "Install snapGlyph to $target? [y/n] " answer || answer=n
  case "$answer" in y*|Y*) ;; *) echo "Not installed."; exit 1 ;; esac
fi

# Copy beside the target, then rename over it: a running snapGlyph keeps its
# old file, and no one ever sees a half-written binary.
mkdir -p "$(dirname "$target")"
tmp=$(mktemp "$target.new.XXXXXX")
trap 'rm -f "$tmp"' EXIT
install -m 0755 ./snapGlyph "$tmp"
mv -f "$tmp" "$target"
trap - EXIT
echo "Installed snapGlyph $(./snapGlyph 2>/dev/null | sed -n 's/^Version //p') to $target"
