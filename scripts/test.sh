#!/usr/bin/env bash
# Builds and runs every test: the ci preset (all targets), then ci-asan.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=$(nproc 2>/dev/null || echo 2)

# Each heading says when its step starts; the end lists how long each step took.
phases=() phase_name="" phase_start=$SECONDS
heading() {
    if [[ -n $phase_name ]]; then phases+=("$(printf '%5d s  %s' $((SECONDS - phase_start)) "$phase_name")"); fi
    phase_name=$* phase_start=$SECONDS
    printf '\n==== %s (at %d s) ====\n' "$*" "$SECONDS"
}

heading "Dependencies"
scripts/deps.sh

heading "ci: configure"
cmake --preset ci
heading "ci: build (all targets)"
cmake --build --preset ci
heading "ci: test"
ctest --preset ci -j"$jobs"

heading "ci-asan: configure"
cmake --preset ci-asan
heading "ci-asan: build (game, tests and the installed desktop files)"
cmake --build --preset ci-asan --target quillmoor quillmoor_tests quillmoor_desktop_files
heading "ci-asan: test, with the save-file reader fuzzed beside it (60 s)"
# The fuzzer runs on one core for its minute: the tests run beside it at a lower
# priority, so that it fuzzes as long as it would alone and no core waits.
mkdir -p build
scripts/fuzz.sh 60 > build/fuzz.log 2>&1 &
fuzz_pid=$!
trap 'kill "$fuzz_pid" 2>/dev/null || true' EXIT
nice -n 10 ctest --preset ci-asan -j"$jobs"

heading "Fuzzing the save-file reader: its end"
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
trap - EXIT
if [[ $fuzz_status -ne 0 ]]; then
    cat build/fuzz.log
    echo "scripts/fuzz.sh failed (exit status $fuzz_status); its output is in build/fuzz.log" >&2
    exit "$fuzz_status"
fi
tail -n 6 build/fuzz.log

heading "All tests passed"
printf '%s\n' "${phases[@]}"
printf '%5d s  in all\n' "$SECONDS"
