#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, if any are missing.
set -euo pipefail

PACKAGES=(
    g++
    cmake
    ninja-build
    pkg-config
    # the linker the build uses where it is installed
    lld
    nlohmann-json3-dev
    libglm-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    libbullet-dev
    # the window, events, game controllers, audio device, GL 3.3 core, fonts and images (rendering runs headless on Mesa llvmpipe)
    libsdl2-dev
    libepoxy-dev
    libstb-dev
    libtinygltf-dev
    fonts-dejavu-core
    libgl1-mesa-dri
    libegl-mesa0
    libegl-dev
    # the Debian package and its test (dpkg-shlibdeps; appstreamcli checks the metainfo)
    dpkg-dev
    appstream
    # tools/scenegen, the generator of the gameplay scenes
    python3
    # the save-file oracle: the runtime's binary formatter
    mono-mcs
    mono-runtime
    # the save-file reader's fuzz target (scripts/fuzz.sh)
    clang-14
    libclang-rt-14-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$pkg")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive

if [[ $(id -u) -eq 0 ]]; then
    echo "Installing missing packages: ${missing[*]}"
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
    echo "Installing missing packages with sudo: ${missing[*]}"
    sudo env DEBIAN_FRONTEND=noninteractive apt-get update
    sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
    echo "error: missing packages: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
