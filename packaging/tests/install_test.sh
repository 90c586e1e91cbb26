#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the installation: every file in its place,
# the desktop entry, metadata, icons and manual pages valid, and programs that find their own
# folders from where they are, also after the prefix has moved.
# Usage: install_test.sh BUILD_DIR APP_ID TEST_PLUGIN
set -euo pipefail
build=$1 id=$2 plugin=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/first" >/dev/null

status=0
fail() { echo "FAIL: $*"; status=1; }

prefix=$work/first
for file in bin/twinpane bin/tpfs share/doc/wxtwinpane/README.md share/doc/wxtwinpane/docs/development.md \
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" share/man/man1/twinpane.1.gz share/man/man1/tpfs.1.gz \
    share/bash-completion/completions/tpfs; do
    [ -f "$prefix/$file" ] || fail "missing $file"
done
[ -d "$prefix/lib/wxtwinpane/plugins" ] || fail "missing the plug-in folder lib/wxtwinpane/plugins"
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    if [ ! -f "$icon" ]; then
        fail "missing the ${size}-pixel icon"
    elif [ "$(identify -format '%wx%h %m' "$icon")" != "${size}x$size PNG" ]; then
        fail "$icon is $(identify -format '%wx%h %m' "$icon")"
    fi
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
    { cat "$work/appstream.txt"; fail "appstreamcli validate"; }
grep -q "^Exec=twinpane %U$" "$prefix/share/applications/$id.desktop" || fail "Exec line"
grep -q "^Icon=$id$" "$prefix/share/applications/$id.desktop" || fail "Icon line"

# The manual pages: each made from its program's help, rendered by man without a warning.
for page in twinpane tpfs; do
    text=$(MANWIDTH=100 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$work/man.err")
    [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "$page.1 warnings"; }
    grep -q "^NAME" <<<"$text" || fail "$page.1 has no NAME section"
done
grep -q -- "--langdialog" <(man -l "$prefix/share/man/man1/twinpane.1.gz" 2>/dev/null) || fail "twinpane.1 lacks the options"
grep -q "extract \[-fv\] ARCHIVE TARGET" <(MANWIDTH=200 man -l "$prefix/share/man/man1/tpfs.1.gz" 2>/dev/null) ||
    fail "tpfs.1 lacks the commands"

# The installed programs run (no build folder beside them to lean on) ...
mv "$prefix" "$work/moved"
prefix=$work/moved
"$prefix/bin/twinpane" --help | grep -q "^Usage: .*twinpane" || fail "twinpane --help"
[ "$("$prefix/bin/tpfs" --version)" = "tpfs $("$build/tpfs" --version | cut -d' ' -f2)" ] || fail "tpfs --version"

# ... and tpfs loads the packer plug-ins of its installation's plug-in folder, after the move.
cp "$plugin" "$prefix/lib/wxtwinpane/plugins/"
echo "packed by a plug-in" >"$work/member.txt"
(
    cd "$work"
    env -u TPFS_PLUGINS -u TP_LIBHELPER "$prefix/bin/tpfs" pack wcx:tpw "$work/out.tpw" member.txt &&
        env -u TPFS_PLUGINS -u TP_LIBHELPER "$prefix/bin/tpfs" cat "$work/out.tpw/member.txt"
) >"$work/cat.txt" 2>&1 || true
[ "$(cat "$work/cat.txt")" = "packed by a plug-in" ] || { cat "$work/cat.txt"; fail "tpfs with the installed plug-in folder"; }

[ $status -eq 0 ] && echo "installation complete"
exit $status
