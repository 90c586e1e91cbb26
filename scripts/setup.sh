#!/usr/bin/env bash
# Installs every Debian package that building, running and testing wxTwinpane needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git ccache
  libwxgtk3.2-dev libgtk-3-dev libglib2.0-dev libx11-dev
  zlib1g-dev libminizip-dev libdeflate-dev libbz2-dev libssl-dev libarchive-dev libmspack-dev libmsi-dev libgsf-1-dev
  mdbtools-dev gettext libsecret-1-dev libcurl4-openssl-dev libsodium-dev
  # tests, fuzzing and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev
  xvfb xauth xdotool xclip imagemagick zenity x11-utils dbus-x11 dbus-daemon at-spi2-core openbox trayer e2fsprogs
  zip unzip p7zip-full libarchive-tools arj xorriso genisoimage
  libdsk-utils cpmtools gcab msitools cabextract libgsf-bin
  vsftpd lftp curl python3-pyftpdlib python3-openssl iputils-ping hyperfine time
  # chronyd's libraries (chronyd itself is only unpacked, below)
  libcap2 libedit2 libgnutls30 libnettle8 libseccomp2
  # packaging: icons, manual pages, validators, the Debian package and its checks
  librsvg2-bin help2man appstream man-db bash-completion dpkg-dev lintian strace
  # runtime helpers the program calls
  xdg-utils desktop-file-utils shared-mime-info adwaita-icon-theme hicolor-icon-theme xterm
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# chronyd as the SNTP peer of the tests and benchmarks: unpacked, never installed, because its
# service would steer this machine's clock.
peers=/opt/wxtwinpane-peers
if [ ! -x "$peers/chrony/usr/sbin/chronyd" ]; then
  download=$(mktemp -d)
  chmod 0755 "$download"
  (cd "$download" && apt-get download chrony)
  $SUDO mkdir -p "$peers/chrony"
  $SUDO dpkg-deb -x "$download"/chrony_*.deb "$peers/chrony"
  rm -rf "$download"
fi
