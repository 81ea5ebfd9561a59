#!/usr/bin/env bash
# Builds Pelbrook with warnings as errors and runs every test on the offscreen platform.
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

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
