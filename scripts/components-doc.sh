#!/bin/sh
# Regenerates docs/components.md, the component reference, from the registry of
# the game built with the ci preset. Run from anywhere; after adding or changing a
# registered type, run it and commit the page with the change.
set -eu
cd "$(dirname "$0")/.."
cmake --preset ci >/dev/null
cmake --build --preset ci --target quillmoor -j4
build/ci/quillmoor --list-types --markdown > docs/components.md
echo "docs/components.md regenerated"
