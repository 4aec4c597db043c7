#!/usr/bin/env bash
# Installs every Debian package the project builds, runs or tests with.
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkgconf make git
  clang-format
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev qt6-multimedia-dev qt6-5compat-dev
  libqt6sql6-sqlite libqt6svg6
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtmultimedia qml6-module-qt5compat-graphicaleffects
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-models
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  libssl-dev openssl libsqlite3-dev libicu-dev
  libpoppler-qt6-dev libheif-dev qt6-image-formats-plugins
  libpocketsphinx-dev pocketsphinx-en-us
  fonts-dejavu-core
  ffmpeg sox espeak-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
