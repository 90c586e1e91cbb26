#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the installation: every file in its place,
# the desktop entry, metadata, icons and manual pages valid, and programs that find their own
# folders from where they are, also after the prefix has moved: tpfs its plug-ins and helper
# program, twinpane (started under X, ended with F10) its translations, tool library, plug-ins,
# helper and icons, and nothing of the build folder.
# Usage: install_test.sh BUILD_DIR APP_ID TEST_PLUGIN TEST_TOOL_LIBRARY TEST_CATALOGUE SOURCE_DIR
set -euo pipefail
build=$1 id=$2 plugin=$3 tool_library=$4 catalogue=$5 source=$6
# The program needs a display: the test's, else one of its own.
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"; fi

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
[ -x "$prefix/libexec/wxtwinpane/twinpane-libhelper" ] || fail "missing the helper libexec/wxtwinpane/twinpane-libhelper"
for po in "$source"/po/*.po; do
    [ -e "$po" ] || continue
    language=$(basename "$po" .po)
    [ -f "$prefix/share/locale/$language/LC_MESSAGES/tpn.mo" ] || fail "missing the $language translation"
done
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

# The installed program under X, in a fresh home and
# its own session bus, with a translation and a tool library put where an installation keeps
# them, and a plug-in's archive to open: what it opens is traced.
mkdir -p "$prefix/share/locale/de/LC_MESSAGES" "$work/home"
cp "$catalogue" "$prefix/share/locale/de/LC_MESSAGES/tpn.mo"
cp "$tool_library" "$prefix/lib/wxtwinpane/tpn32.so"
printf '[Confirm]\nEnableTray=0\n' >"$work/home/wxTwinpane.ini"
run_program() {
    env -u TPFS_PLUGINS -u TP_LIBHELPER HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" NO_AT_BRIDGE=1 \
        dbus-run-session -- strace -f -q -e trace=openat,execve -o "$work/trace" \
        "$prefix/bin/twinpane" --lang de "$work/out.tpw" 2>"$work/twinpane.err" &
    local pid=$! window="" i
    for i in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "^wxTwinpane$" 2>/dev/null | head -n1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        kill $pid
        echo "no window appeared"
        return 1
    fi
    xdotool windowfocus --sync "$window" key F10
    for i in $(seq 300); do
        kill -0 $pid 2>/dev/null || { wait $pid; return; }
        sleep 0.1
    done
    kill $pid
    echo "F10 did not end the program"
    return 1
}
run_program || { cat "$work/twinpane.err"; fail "the installed program under X"; }
# Opened without an error ("= N"), executed without one ("= 0").
opened() { grep -qE "(openat|execve)\(.*\"$1\".* = [0-9]+$" "$work/trace"; }
opened "$prefix/share/locale/de/LC_MESSAGES/tpn.mo" || fail "twinpane did not read the installed translation"
opened "$prefix/lib/wxtwinpane/tpn32.so" || fail "twinpane did not load the installed tool library"
opened "$prefix/lib/wxtwinpane/plugins/tpw.wcx" || fail "twinpane did not load the installed plug-in"
opened "$prefix/libexec/wxtwinpane/twinpane-libhelper" || fail "twinpane did not start the installed helper"
opened "$prefix/share/icons/hicolor/[^\"]*/apps/$id\.(png|svg)" || fail "twinpane did not read the installed icon"
if grep -E "\"$(realpath "$build")/[^\"]*\".* = [0-9]+$" "$work/trace"; then
    fail "the installed twinpane opened files of the build folder"
fi

[ $status -eq 0 ] && echo "installation complete"
exit $status
