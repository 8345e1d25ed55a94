#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and runs it on the sample game folder: data/
# as assembled in the build tree with the files made at build time (item database, meshes …).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

game="$build/app/brimel"
if [ ! -x "$game" ]; then
  echo "The libraries are built; there is no game executable to run yet."
  exit 0
fi
exec "$game" -gamedir:"$PWD/$build/data" "$@"
