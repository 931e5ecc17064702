#!/usr/bin/env bash
# Builds the save-file reader's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) and runs it for a bounded time over the seed
# corpus in tests/fuzz/corpus. Exits non-zero on any finding; the input that
# caused it is left in build/fuzz/.
#
#   scripts/fuzz.sh [SECONDS]     (default 60)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
out=build/fuzz
mkdir -p "$out"
clang=$(command -v clang++-14 || command -v clang++)

flags=(-std=c++20 -g -O1 -Isrc -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
sources=(
    tests/fuzz/save_reader_fuzz.cpp
    src/platform/save/nrbf.cpp src/platform/save/record.cpp
    src/session/PlayerDataSerializeable.cpp src/monetisation/PromoDataSrialized.cpp
)
# The sources compile side by side, then link.
objects=() pids=()
for src in "${sources[@]}"; do
    obj="$out/$(basename "$src" .cpp).o"
    "$clang" "${flags[@]}" -c "$src" -o "$obj" &
    pids+=($!) objects+=("$obj")
done
for pid in "${pids[@]}"; do
    wait "$pid"
done
"$clang" "${flags[@]}" "${objects[@]}" -o "$out/save_reader_fuzz"

# New inputs go to a scratch copy; the committed seeds stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/* "$work/"
"$out/save_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -artifact_prefix="$out/" -print_final_stats=1 "$work" tests/fuzz/corpus
