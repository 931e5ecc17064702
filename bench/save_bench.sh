#!/usr/bin/env bash
# Our profile reader and writer beside the runtime's binary formatter (Debian's
# mono), on the same typical profile, each in an in-process loop.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/deps.sh
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target quillmoor_bench qm_oracle
build/release/quillmoor_bench --benchmark_filter='BM_Profile' --benchmark_min_time=1
mono build/release/oracle/SaveBench.exe tests/data/saves/profile-typical.Gd 2
