#!/usr/bin/env bash
# Makes the Debian package of the build (cpack, into a scratch folder) and checks it: the files of
# an installation under /usr, dependencies computed from what the programs link (not a hand-made
# list), and no error or warning from lintian. Installing, running and removing it needs root:
# scripts/package.sh does that.
# Usage: deb_test.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1 id=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" -D CPACK_OUTPUT_FILE_PREFIX="$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/wxtwinpane_*.deb)
[ -f "$deb" ] || { echo "FAIL: no package"; cat "$work/cpack.log"; exit 1; }

status=0
fail() { echo "FAIL: $*"; status=1; }

dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/twinpane /usr/bin/tpfs /usr/libexec/wxtwinpane/twinpane-libhelper /usr/lib/wxtwinpane/plugins/ \
    "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
    "/usr/share/icons/hicolor/48x48/apps/$id.png" "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
    /usr/share/man/man1/twinpane.1.gz /usr/share/man/man1/tpfs.1.gz /usr/share/bash-completion/completions/tpfs \
    /usr/share/doc/wxtwinpane/README.md /usr/share/doc/wxtwinpane/copyright /usr/share/doc/wxtwinpane/changelog.gz; do
    grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
if grep -v '^/usr/' "$work/contents" | grep -v '^/$'; then fail "files outside /usr"; fi

# dpkg-shlibdeps found the libraries of all three programs: the toolkit's (twinpane), the C++
# runtime (all) and the container libraries (the helper).
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 'libstdc\+\+6' libwxgtk3.2 libwxbase3.2 libgtk-3-0 libmspack0 libmsi0 libarchive13; do
    grep -qE "(^|, )$library[^,]* \(>= " <<<"$depends" || fail "Depends lacks $library: $depends"
done

# lintian: errors and warnings fail. The maintainer's address is the builder's (DEBEMAIL or the
# setting TP_PACKAGE_CONTACT); on a build machine without one it is the account's, which lintian
# rightly calls bogus: those tags alone are let pass.
if command -v lintian >/dev/null; then
    lintian --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog,root-in-contact \
        "$deb" >"$work/lintian.txt" 2>&1 || true
    if grep -E '^[EW]: ' "$work/lintian.txt"; then fail "lintian"; fi
else
    echo "lintian is not installed: not checked"
fi

[ $status -eq 0 ] && echo "package complete: $(basename "$deb")"
exit $status
