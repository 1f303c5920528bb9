#!/usr/bin/env bash
# Sets everything up (see setup.sh) and makes the Debian package sorbek_<version>_<arch>.deb in the build
# folder with CPack; its dependencies are computed by dpkg-shlibdeps. Install it with
#   sudo apt-get install ./build/sorbek_*.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$BUILD"
rm -f sorbek_*.deb
cpack -G DEB
ls -l "$BUILD"/sorbek_*.deb
