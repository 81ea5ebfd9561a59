#!/usr/bin/env bash
# Builds Pelbrook, lays out the demo content and starts the program on it.
# Usage: scripts/run.sh [--admin]   (--admin starts it with administrator access)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPBK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target pelbrook -j"$(nproc)"

"$root/scripts/demo.sh" "$root/run/demo" "$build"

if [ "${1:-}" = "--admin" ]; then
    export PBKADMIN=yes
fi
export FULLNAME="${FULLNAME:-Demo User}"
exec "$build/pelbrook"
