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
heading "ci-asan: test"
ctest --preset ci-asan -j"$jobs"

heading "Fuzzing the save-file reader (60 s)"
scripts/fuzz.sh 60

heading "All tests passed"
printf '%s\n' "${phases[@]}"
printf '%5d s  in all\n' "$SECONDS"
