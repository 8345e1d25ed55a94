#!/usr/bin/env bash
# Runs the save-game reader's fuzz target over seeds that the map tests write (a whole save of a
# small level). With libFuzzer (clang 15 or later, scripts/fuzz-build.sh) it runs guided; where
# clang cannot build the tree it runs the same target as a seeded mutation loop in the normal
# AddressSanitizer build.
#   map/fuzz/run.sh [seconds]      default 600
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-600}
seeds="$PWD/build/map-fuzz-seeds"
mkdir -p "$seeds"
cmake --build build --target map_tests >/dev/null
ZQ_SAVEGAME_SEED_DIR="$seeds" build/map_tests --gtest_filter='SaveGameTest.RoundTrip*' >/dev/null

if scripts/fuzz-build.sh ZQ_MAP_FUZZ map_fuzz_savegame 2>/dev/null; then
  corpus=build-fuzz/map-fuzz-corpus
  mkdir -p "$corpus"
  cp "$seeds"/* "$corpus"/
  cd build-fuzz
  ./map_fuzz_savegame -max_total_time="$seconds" -max_len=400000 -print_final_stats=1 map-fuzz-corpus
else
  cmake -S . -B build -DZQ_MAP_FUZZ_STANDALONE=ON >/dev/null
  cmake --build build --target map_fuzz_savegame_standalone
  build/map_fuzz_savegame_standalone "$seconds" "$seeds"/*
fi
