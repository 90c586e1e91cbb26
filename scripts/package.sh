#!/usr/bin/env bash
# Makes the Debian package from the build in build/ (or $TP_BUILD_DIR), installs it on this
# machine, checks the installed program (its help, manual pages, completion, the desktop's file
# associations, a start under Xvfb that F10 ends), removes it again and checks that nothing of it
# is left. Needs root (or sudo) for the package manager.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TP_BUILD_DIR:-build}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
id=io.github.wxtwinpane.Twinpane

rm -rf "$dir/package"
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(realpath "$dir"/package/wxtwinpane_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Depends

work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
    # A failed check leaves no package behind.
    if dpkg-query -W -f='${Status}' wxtwinpane 2>/dev/null | grep -q "ok installed"; then
        $SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y wxtwinpane >/dev/null
    fi
}
trap cleanup EXIT
# What the package brings, for the check after its removal.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/*$' >"$work/contents"

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; exit 1; }

status=0
fail() { echo "FAIL: $*"; status=1; }

# The installed programs, from the search path, with no build folder to lean on.
bin_twinpane=$(command -v twinpane) tpfs=$(command -v tpfs)
[ "$bin_twinpane" = /usr/bin/twinpane ] && [ "$tpfs" = /usr/bin/tpfs ] || fail "programs not in /usr/bin"
usage=$(twinpane --help 2>&1) || fail "twinpane --help failed"
grep -q "^Usage: twinpane" <<<"$usage" || fail "twinpane --help"
[ "$(tpfs --version)" = "tpfs $(dpkg-deb --field "$deb" Version)" ] || fail "tpfs --version says $(tpfs --version)"
[ "$(man -w tpfs)" = /usr/share/man/man1/tpfs.1.gz ] || fail "man -w tpfs"
[ "$(man -w twinpane)" = /usr/share/man/man1/twinpane.1.gz ] || fail "man -w twinpane"
completion=$(bash -c 'source /usr/share/bash-completion/bash_completion && __load_completion tpfs && complete -p tpfs') || true
grep -q "_tpfs" <<<"$completion" || fail "bash completion of tpfs"
# (Whole outputs are matched: with pipefail, a grep -q that stops reading fails the pipe.)
associations=$(gio mime inode/directory 2>&1) || true
grep -q "$id.desktop" <<<"$associations" || { echo "$associations"; fail "gio mime inode/directory"; }
# tpfs opens a cabinet through the installed helper program (/usr/libexec/wxtwinpane).
if command -v gcab >/dev/null; then
    echo "in a cabinet" >"$work/member.txt"
    (cd "$work" && gcab -c test.cab member.txt)
    [ "$(env -u TP_LIBHELPER tpfs cat "$work/test.cab/member.txt" 2>&1)" = "in a cabinet" ] ||
        fail "tpfs did not read a cabinet through the installed helper"
fi

# The installed program starts in a fresh home under Xvfb and ends with F10.
home=$work/home
mkdir -p "$home"
printf '[Confirm]\nEnableTray=0\n' >"$home/wxTwinpane.ini"
if ! HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        NO_AT_BRIDGE=1 dbus-run-session -- twinpane 2>"$1" &
        pid=$!
        window=""
        for _ in $(seq 300); do
            window=$(xdotool search --onlyvisible --name "^wxTwinpane$" 2>/dev/null | head -n1) || true
            [ -n "$window" ] && break
            sleep 0.1
        done
        [ -n "$window" ] || { echo "no window appeared"; kill $pid; exit 1; }
        xdotool windowfocus --sync "$window"
        xdotool key F10
        for _ in $(seq 300); do
            kill -0 $pid 2>/dev/null || { wait $pid; exit; }
            sleep 0.1
        done
        echo "F10 did not end the program"
        kill $pid
        exit 1' run "$work/twinpane.err"; then
    cat "$work/twinpane.err"
    fail "the installed program under Xvfb"
fi

# Removed, nothing of it is left: no file it brought, no folder of its own, no association.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get purge -y wxtwinpane >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; exit 1; }
while IFS= read -r path; do
    if [ -e "$path" ] && ! [ -d "$path" ]; then fail "left behind: $path"; fi
done <"$work/contents"
for folder in /usr/lib/wxtwinpane /usr/libexec/wxtwinpane /usr/share/doc/wxtwinpane; do
    [ ! -e "$folder" ] || fail "left behind: $folder"
done
! dpkg-query -W wxtwinpane >/dev/null 2>&1 || fail "the package database still knows wxtwinpane"
associations=$(gio mime inode/directory 2>&1) || true
if grep -q "$id.desktop" <<<"$associations"; then fail "inode/directory still lists $id"; fi

[ $status -eq 0 ] && echo "package installed, ran and removed cleanly"
exit $status
