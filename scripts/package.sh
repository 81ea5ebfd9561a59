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

# Only what the package holds: the program, its icons, manual page and changelog; no tests, no benchmark.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPBK_BUILD_TESTS=OFF -DPBK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/pelbrook_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/pelbrook_*.deb)

# CPack lists every folder above the files in the package, /opt too, and dpkg would then take /opt for
# the package's own and try to remove it with the package ("directory '/opt' not empty so not removed").
# /opt belongs to the system (base-files makes it on every Debian system): the folder's own entry is
# taken out of the package's files, so the package holds /opt/pelbrook and what is in it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
    cd "$work"
    ar x "$deb"
    data=$(ls data.tar.*)
    case "$data" in
    data.tar.gz) unpack=(gzip -dc) pack=(gzip -9nc) ;;
    data.tar.xz) unpack=(xz -dc) pack=(xz -c) ;;
    data.tar.zst) unpack=(zstd -dcq) pack=(zstd -19cq) ;;
    *) echo "package.sh: unexpected $data" >&2; exit 1 ;;
    esac
    # Packed again from the unpacked files in the same order, every entry but ./opt/, as root's.
    mkdir files
    "${unpack[@]}" "$data" | tar -x -p -C files -f -
    "${unpack[@]}" "$data" | tar -t -f - | grep -vx '\./opt/' > entries
    tar -c -C files --no-recursion --format=gnu --owner=root:0 --group=root:0 -T "$work/entries" -f - |
        "${pack[@]}" > "$data"
    rm -f "$deb"
    ar rcD "$deb" debian-binary control.tar.* "$data"
)
echo "$deb"
