#!/usr/bin/env bash
# Builds one libFuzzer target with clang in its own build folder (build-fuzz; the normal g++ build
# is untouched): scripts/fuzz-build.sh <option that adds the target> <target>.
set -euo pipefail
cd "$(dirname "$0")/.."

option=$1
target=$2
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DZQ_SANITIZE=ON -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF "-D$option=ON" >/dev/null
cmake --build build-fuzz -j4 --target "$target"
