#!/usr/bin/env bash
# Installs every Debian package QuillMoss needs to build, test and run. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-private-dev libqt6opengl6-dev libxkbcommon-dev libxcb1-dev qt6-httpserver-dev
  qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-noto-color-emoji
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-1-0 valgrind imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
