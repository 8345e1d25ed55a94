#!/usr/bin/env bash
# Builds the graphics readers' libFuzzer target with clang (its own build folder; the normal g++
# build is untouched) and runs it.
#   gfx/fuzz/run.sh [seconds]      default 180
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-180}
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DZQ_SANITIZE=ON -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF -DZQ_GFX_FUZZ=ON >/dev/null
cmake --build "$build" -j4 --target gfx_fuzz_readers

corpus="$build/gfx-fuzz-corpus"
mkdir -p "$corpus"
cd "$build"
./gfx/gfx_fuzz_readers -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -print_final_stats=1 "gfx-fuzz-corpus"
