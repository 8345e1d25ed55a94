#!/usr/bin/env bash
# Builds the save-game reader's libFuzzer target (scripts/fuzz-build.sh), seeds it with saves the
# map tests wrote and runs it.
#   map/fuzz/run.sh [seconds] [seed folder]      default 600, build/map-fuzz-seeds
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-600}
seeds=${2:-build/map-fuzz-seeds}
build=build-fuzz
scripts/fuzz-build.sh ZQ_MAP_FUZZ map_fuzz_savegame

corpus="$build/map-fuzz-corpus"
mkdir -p "$corpus"
if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true; fi

cd "$build"
./map_fuzz_savegame -max_total_time="$seconds" -max_len=200000 -print_final_stats=1 "map-fuzz-corpus"
