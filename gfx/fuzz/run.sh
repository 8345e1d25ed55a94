#!/usr/bin/env bash
# Builds the graphics readers' libFuzzer target (scripts/fuzz-build.sh) and runs it.
#   gfx/fuzz/run.sh [seconds]      default 180
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-180}
build=build-fuzz
scripts/fuzz-build.sh ZQ_GFX_FUZZ gfx_fuzz_readers
scripts/fuzz-build.sh ZQ_GFX_FUZZ gfx_fuzz_seeds

corpus="$build/gfx-fuzz-corpus"
mkdir -p "$corpus"
"$build/gfx/gfx_fuzz_seeds" "$corpus"
cd "$build"
./gfx/gfx_fuzz_readers -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 -print_final_stats=1 "gfx-fuzz-corpus"
