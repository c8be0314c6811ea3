#!/usr/bin/env bash
# The Debian package as a user gets it: built by scripts/package, its control
# fields and file list, unpacked into a throwaway root where the installed
# program prints its usage text, and lintian without errors or warnings.
#   check_package.sh <source-dir> <work-dir>
set -euo pipefail
SOURCE=$1
WORK=$2
rm -rf "$WORK" && mkdir -p "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

DEB=$("$SOURCE/scripts/package" "$SOURCE/build-package" 2>"$WORK/build.log" | tail -n 1) ||
  { tail -n 30 "$WORK/build.log"; fail "scripts/package failed"; }
[ -f "$DEB" ] || fail "no package built"
echo "package: $DEB"

dpkg-deb -I "$DEB" >"$WORK/info"
cat "$WORK/info"
field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Package)" = snapglyph ] || fail "Package"
[ "$(field Section)" = utils ] || fail "Section"
[ "$(field Version)" = 0.9.9 ] || fail "Version"
depends=$(field Depends)
for need in "chromium" "gvfs-daemons" "curl" "unzip" "systemd" "libc6" "libglib2.0-0" "libcairo2" \
            "libplist3" "libsodium23" "libcurl4" "libgdk-pixbuf-2.0-0" "libxml2" "libpsl5" \
            "fonts-dejavu-core"; do
  case "$depends" in *"$need"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"

dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's#^\./#/#' | grep -v '/$' | sort >"$WORK/files"
cat >"$WORK/expected" <<FILES
/usr/bin/snapGlyph
/usr/bin/snapglyph-action
/usr/bin/snapglyph-thumbnailer
/usr/share/bash-completion/completions/snapGlyph
/usr/share/doc/snapglyph/README.md
/usr/share/doc/snapglyph/changelog.gz
/usr/share/doc/snapglyph/copyright
/usr/share/doc/snapglyph/development.md
/usr/share/doc/snapglyph/examples/install.command
/usr/share/doc/snapglyph/examples/snapglyph-update-site.conf
/usr/share/doc/snapglyph/reference.md
/usr/share/file-manager/actions/snapglyph-check.desktop
/usr/share/file-manager/actions/snapglyph-make.desktop
/usr/share/file-manager/actions/snapglyph-refresh.desktop
/usr/share/file-manager/actions/snapglyph-watch.desktop
/usr/share/fish/vendor_completions.d/snapGlyph.fish
/usr/share/kio/servicemenus/snapglyph-folders.desktop
/usr/share/kio/servicemenus/snapglyph-links.desktop
/usr/share/man/man1/snapGlyph.1.gz
/usr/share/man/man1/snapglyph-action.1.gz
/usr/share/man/man1/snapglyph-thumbnailer.1.gz
/usr/share/mime/packages/snapglyph.xml
/usr/share/nautilus-python/extensions/snapglyph_actions.py
/usr/share/nemo/actions/snapglyph-check.nemo_action
/usr/share/nemo/actions/snapglyph-make.nemo_action
/usr/share/nemo/actions/snapglyph-refresh.nemo_action
/usr/share/nemo/actions/snapglyph-watch.nemo_action
/usr/share/thumbnailers/snapglyph.thumbnailer
/usr/share/zsh/vendor-completions/_snapGlyph
FILES
diff -u "$WORK/expected" "$WORK/files" || fail "file list"

dpkg -x "$DEB" "$WORK/root"
"$WORK/root/usr/bin/snapGlyph" >"$WORK/usage" || fail "the installed program failed"
grep -q '^snapGlyph \[options\] <path>$' "$WORK/usage" || fail "no usage text"
"$WORK/root/usr/bin/snapGlyph" --version | grep -qx 'snapGlyph 0.9.9' || fail "--version"
for page in snapGlyph snapglyph-thumbnailer snapglyph-action; do
  zcat "$WORK/root/usr/share/man/man1/$page.1.gz" | mandoc -Tlint -W warning || fail "manual page $page"
done

# Dolphin's preview plugin, packaged apart when it was built: it needs the
# main package, and the main package none of KDE's libraries.
KDE_DEB=$(dirname "$DEB")/snapglyph-kde_0.9.9_amd64.deb
PACKAGES=("$DEB")
if [ -f "$KDE_DEB" ]; then
  PACKAGES+=("$KDE_DEB")
  case "$(dpkg-deb -f "$KDE_DEB" Depends)" in "snapglyph (= 0.9.9), "*) ;; *) fail "snapglyph-kde Depends" ;; esac
  case "$depends" in *kf5*|*qt5*) fail "the main package depends on KDE: $depends" ;; esac
  dpkg-deb -c "$KDE_DEB" | awk '{print $6}' | sed 's#^\./#/#' | grep -v '/$' | sort >"$WORK/kde-files"
  cat >"$WORK/kde-expected" <<FILES
/usr/lib/x86_64-linux-gnu/qt5/plugins/kf5/thumbcreator/snapglyphthumbnail.so
/usr/share/doc/snapglyph-kde/changelog.gz
/usr/share/doc/snapglyph-kde/copyright
FILES
  diff -u "$WORK/kde-expected" "$WORK/kde-files" || fail "snapglyph-kde file list"
fi

# lintian: errors and warnings fail the test, the rest is listed.
lintian --allow-root --tag-display-limit 0 "${PACKAGES[@]}" >"$WORK/lintian" 2>&1 || true
cat "$WORK/lintian"
if grep -q '^[EW]: ' "$WORK/lintian"; then fail "lintian reports errors or warnings"; fi
echo "package checks passed"
