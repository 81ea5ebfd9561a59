#!/usr/bin/env bash
# Builds Pelbrook, lays out the demo content and starts the program on it.
# Usage: scripts/run.sh [--admin]   (--admin starts it with administrator access)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# xdg-open is the help viewer the demo's pbk.ini names.
"$root/scripts/deps.sh" xdg-utils
# The demo's user guide is an HTML page: a machine with no program for HTML gets a small browser
# (dillo), so that the Network User Guide button opens it.
if [ -z "$(xdg-mime query default text/html 2>/dev/null)" ] && ! command -v x-www-browser >/dev/null; then
    "$root/scripts/deps.sh" dillo
fi

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPBK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target pelbrook -j"$(nproc)"

"$root/scripts/demo.sh" "$root/run/demo" "$build"

if [ "${1:-}" = "--admin" ]; then
    export PBKADMIN=yes
fi
export FULLNAME="${FULLNAME:-Demo User}"
exec "$build/pelbrook"
