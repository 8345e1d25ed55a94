#!/usr/bin/env bash
# Builds one libFuzzer target with clang in its own build folder (build-fuzz; the normal g++ build
# is untouched): scripts/fuzz-build.sh <option that adds the target> <target>. FUZZ_CC, FUZZ_CXX
# and FUZZ_BUILD choose other compilers and their own build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

option=$1
target=$2
build=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER="${FUZZ_CC:-clang}" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DZQ_SANITIZE=ON -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF "-D$option=ON" >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-4}" --target "$target"
