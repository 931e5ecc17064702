#!/usr/bin/env bash
# Builds the release preset and starts the game; arguments go to the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/deps.sh
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target quillmoor
exec build/release/quillmoor "$@"
