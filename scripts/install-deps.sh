#!/usr/bin/env bash
# Installs every Debian package the project builds, runs or tests with.
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkgconf make git mold clang-format
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-httpserver-dev qt6-svg-dev qt6-multimedia-dev qt6-5compat-dev
  libqt6sql6-sqlite libqt6svg6
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtmultimedia qml6-module-qt5compat-graphicaleffects
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-models qml6-module-qtqml
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  libssl-dev openssl libsqlite3-dev libicu-dev libarchive-dev libfontconfig-dev
  libpoppler-qt6-dev libheif-dev qt6-image-formats-plugins
  libpocketsphinx-dev pocketsphinx-en-us
  fonts-dejavu-core fonts-noto-color-emoji
  ffmpeg sox espeak-ng
  desktop-file-utils xdg-utils
  xvfb xauth wmsystemtray xfonts-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The app's typeface: four static faces of Google Sans Flex (SIL Open Font License) from a
# pinned npm package, unpacked where the build looks for them (third_party/fonts, not in git).
# The build works without them; the system sans font then serves.
FONT_PACKAGE="@expo-google-fonts/google-sans-flex@0.4.5"
FONT_SHA256="9cfef90f9deacdbdd126999b66b16247f50bf87afa2ce2d53fc8ced3d55e34db"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FONT_DIR="$ROOT/third_party/fonts/google-sans-flex"
FONT_FILES=(GoogleSansFlex-Regular.ttf GoogleSansFlex-Medium.ttf GoogleSansFlex-SemiBold.ttf
            GoogleSansFlex-Bold.ttf OFL.txt)

fonts_present() {
  for f in "${FONT_FILES[@]}"; do
    [ -s "$FONT_DIR/$f" ] || return 1
  done
}

unpack_fonts() {
  local work="$1" tarball
  (cd "$work" && npm pack --silent "$FONT_PACKAGE" >/dev/null) || return 1
  tarball="$(ls "$work"/*.tgz 2>/dev/null | head -n 1)"
  [ -n "$tarball" ] || return 1
  if ! echo "$FONT_SHA256  $tarball" | sha256sum -c --status; then
    echo "install-deps: $FONT_PACKAGE does not match its pinned checksum" >&2
    return 1
  fi
  tar -xzf "$tarball" -C "$work" || return 1
  mkdir -p "$FONT_DIR" || return 1
  cp "$work/package/400Regular/GoogleSansFlex_400Regular.ttf" "$FONT_DIR/GoogleSansFlex-Regular.ttf" &&
  cp "$work/package/500Medium/GoogleSansFlex_500Medium.ttf" "$FONT_DIR/GoogleSansFlex-Medium.ttf" &&
  cp "$work/package/600SemiBold/GoogleSansFlex_600SemiBold.ttf" "$FONT_DIR/GoogleSansFlex-SemiBold.ttf" &&
  cp "$work/package/700Bold/GoogleSansFlex_700Bold.ttf" "$FONT_DIR/GoogleSansFlex-Bold.ttf" &&
  cp "$work/package/LICENSE_FONT" "$FONT_DIR/OFL.txt"
}

fetch_fonts() {
  if ! command -v npm >/dev/null 2>&1; then
    # Debian's npm conflicts with a separately installed Node.js, so only add it when
    # there is no npm at all.
    echo "Installing: npm"
    $SUDO apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends npm ||
      return 1
  fi
  local work status=0
  work="$(mktemp -d)"
  unpack_fonts "$work" || status=1
  rm -rf "$work"
  return $status
}

if ! fonts_present; then
  echo "Fetching fonts: $FONT_PACKAGE"
  fetch_fonts || echo "install-deps: fonts not fetched; the system sans font will be used" >&2
fi
