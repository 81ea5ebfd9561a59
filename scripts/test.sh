#!/usr/bin/env bash
# Builds Pelbrook with warnings as errors and runs every test on the offscreen platform. Where it can, it
# serves an SMB share for the share tests (scripts/share.sh) and always takes it down again; a share that
# cannot be had only makes those tests skip.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# What the package check and the screenshots need, installed before the tests run side by side.
"$root/scripts/check-package.sh" --deps
"$root/scripts/screenshots.sh" --deps
"$root/scripts/printer.sh"

echo "Checking the code format"
(cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror)

build="$root/build-test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPBK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

# In /tmp, which every user may pass through: the server works as the share's user.
share=$(mktemp -d /tmp/pbk-share.XXXXXX)
# The share's folder is removed only once nothing is mounted in it any more, so that no removal reaches
# through a mount into the server's files.
trap '"$root/scripts/share.sh" down "$share" && rm -rf --one-file-system "$share"' EXIT
"$root/scripts/share.sh" up "$share" || true
export PBK_SHARE="$share"

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
