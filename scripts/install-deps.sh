#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when they are missing
# (with the argument "fuzz" also those of the fuzz targets).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libegl1
  libjpeg-dev libvorbis-dev libcurl4-openssl-dev libssl-dev
  liblua5.4-dev libenet-dev libstb-dev libx11-dev
  xvfb xauth xdotool xfonts-base x11-apps
)
# `install-deps.sh fuzz`: the compiler of the libFuzzer targets besides (scripts/fuzz-build.sh),
# and llvm-16 for llvm-symbolizer-16, which turns the sanitizers' addresses into source lines.
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang-16 libclang-rt-16-dev llvm-16)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
