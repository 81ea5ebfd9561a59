#!/usr/bin/env bash
# Builds the benchmark in Release and runs it: each path that reads a whole directory beside its floor or
# peer, on corpora of 1,000, 10,000 and 100,000 files that it writes in a temporary folder, with the
# file-system calls per listed file and the memory that 10,000 rows take. The table goes to standard
# output, the progress to standard error. A quick run: scripts/bench.sh --sizes 1000,10000 --reps 3
# Options: --sizes LIST  --reps N  --budget SECONDS (per path and size)  --count-up-to FILES (0: no strace)
#          --memory-at FILES  --work DIRECTORY (where the corpora go: a mounted share measures the share)
#          --paths KEY,... (only those paths: article-list, faq-open, full-text-lower, startup, ...)
#          --share-files FILES (the articles listed through the SMB share; 1000)
#          --no-share (no SMB share: scripts/share.sh serves one for the requests per article, where it can)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# strace counts the file-system calls; grep is the full-text search's peer.
"$root/scripts/deps.sh" strace grep >&2

build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPBK_BUILD_TESTS=OFF >&2
cmake --build "$build" --target pbk_bench -j"$(nproc)" >&2

export QT_QPA_PLATFORM=offscreen
export LANG="${LANG:-C.UTF-8}"

arguments=()
serve=yes
for argument in "$@"; do
    if [ "$argument" = --no-share ]; then serve=no; else arguments+=("$argument"); fi
done
if [ "$serve" = no ]; then
    exec "$build/bench/pbk_bench" "${arguments[@]}"
fi

# The share the requests per article are counted on. As root the run moves into a network of its own,
# whose 127.0.0.1 no other server holds (a test run's share, say) and where its server disturbs no one.
# Its packages are installed first, while the network is there.
if [ -z "${PBK_BENCH_OWN_NETWORK:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    "$root/scripts/deps.sh" iproute2 >&2
    "$root/scripts/share.sh" deps >&2 || true
    PBK_BENCH_OWN_NETWORK=1 exec unshare --net "$0" "$@"
fi
[ -n "${PBK_BENCH_OWN_NETWORK:-}" ] && ip link set lo up
# Where the share cannot be had, share.sh says why in the folder and the table's row shows it. It is taken
# down again however the run ends.
share=$(mktemp -d /tmp/pbk-bench-share.XXXXXX)
trap '"$root/scripts/share.sh" down "$share" >&2 && rm -rf --one-file-system "$share"' EXIT
"$root/scripts/share.sh" up "$share" 1 >&2 || true
"$build/bench/pbk_bench" "${arguments[@]}" --share "$share"
