#!/usr/bin/env bash
# Builds Pelbrook's Debian package from this tree: a release build with Debian's hardening flags, packed
# by CPack, its library dependencies worked out from the binary. Prints the package's path last.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build-package/)
# Install it with: sudo apt install ./build-package/pelbrook_*.deb
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-package"}
# dpkg-dev: dpkg-buildflags and dpkg-shlibdeps; file: how CPack finds the binaries to look into.
"$root/scripts/deps.sh" dpkg-dev file

# The compiler and linker flags Debian builds its own packages with, every hardening option on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPBK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/pelbrook_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/pelbrook_*.deb
