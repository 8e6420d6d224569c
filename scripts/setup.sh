#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: when everything is
# already present it does nothing, and it only refreshes the package lists when something
# is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libplist-dev libeigen3-dev nlohmann-json3-dev
    libcairo2-dev libpango1.0-dev fonts-inter fonts-noto-color-emoji fonts-noto-cjk libpng-dev liblz4-dev
    clang libclang-rt-14-dev clang-format
    libsdl2-dev xvfb xdotool libcli11-dev
    dpkg-dev binutils lintian man-db
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi
echo "setup: installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
