#!/usr/bin/env bash
# Installs what is missing (Debian 12), configures and builds, and builds the sample store and key file
# beside the program when they are absent. Sourced by run.sh, run by test.sh; safe to run again.
# SORBEK_SETUP_PACKAGES_ONLY=1 stops after the packages; SORBEK_CMAKE_ARGS adds to the configure step.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${SORBEK_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libfontconfig-dev
  libsqlcipher-dev libssl-dev
  postgresql libpq-dev
  fonts-urw-base35 fonts-dejavu-core
  xvfb xauth
  clang-14 libclang-rt-14-dev clang-format-14
  dpkg-dev file desktop-file-utils appstream lintian
  dictzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "${SORBEK_SETUP_PACKAGES_ONLY:-0}" = 1 ]; then
  return 0 2>/dev/null || exit 0
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${SORBEK_CMAKE_ARGS:-}
cmake --build "$BUILD" -j"$(nproc)"

APPDIR="$BUILD/app"
if [ ! -f "$APPDIR/DBase/sorbek.ADD" ] || [ ! -f "$APPDIR/sorbek.key" ]; then
  "$BUILD/tools/sorbek-tool" build --tj-ru "$ROOT/data/tj-ru.tsv" --ru-tj "$ROOT/data/ru-tj.tsv" \
    --out "$APPDIR/DBase" --key-file "$APPDIR/sorbek.key" --lang 1
fi
