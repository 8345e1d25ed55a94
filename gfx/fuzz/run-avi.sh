#!/usr/bin/env bash
# Builds the AVI reader's libFuzzer target with clang 16 (scripts/fuzz-build.sh, its own build
# folder) and runs it over seeds of every codec and layout.
#   gfx/fuzz/run-avi.sh [seconds]      default 180
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-180}
export FUZZ_CC=clang-16 FUZZ_CXX=clang++-16 FUZZ_BUILD=build-fuzz16
scripts/fuzz-build.sh ZQ_GFX_FUZZ gfx_fuzz_avi
scripts/fuzz-build.sh ZQ_GFX_FUZZ gfx_fuzz_avi_seeds

corpus="$FUZZ_BUILD/avi-fuzz-corpus"
mkdir -p "$corpus"
"$FUZZ_BUILD/gfx/gfx_fuzz_avi_seeds" "$corpus"
cd "$FUZZ_BUILD"
./gfx/gfx_fuzz_avi -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=4096 -print_final_stats=1 avi-fuzz-corpus
