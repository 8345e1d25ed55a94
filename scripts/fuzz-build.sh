#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-16 under AddressSanitizer and UndefinedBehaviorSanitizer
# in their own build folder (build-fuzz; the normal g++ build is untouched), with the seed tool.
#   scripts/fuzz-build.sh            every target
#   scripts/fuzz-build.sh <target>   one target
# clang-16 and libclang-rt-16-dev come from `scripts/install-deps.sh fuzz`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh fuzz
# -O1 beside the debug information and the assertions of a Debug build: unoptimised code under both
# sanitizers and the coverage hooks runs several times slower, and the targets that run a whole
# subsystem per input (the datagram target's layer and services) would reach a few hundred inputs
# a second instead of thousands.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_C_FLAGS="-O1" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -O1" \
  -DZQ_SANITIZE=ON -DZQ_FUZZ=ON -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build-fuzz -j "${ZQ_FUZZ_JOBS:-$(nproc)}" --target "$1" zq_fuzzseeds gamedata
else
  cmake --build build-fuzz -j "${ZQ_FUZZ_JOBS:-$(nproc)}"
fi
