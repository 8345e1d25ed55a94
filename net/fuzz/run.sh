#!/usr/bin/env bash
# Builds the datagram decoder's libFuzzer target (scripts/fuzz-build.sh) and runs it.
#   net/fuzz/run.sh [seconds]      default 180
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-180}
build=build-fuzz
scripts/fuzz-build.sh ZQ_NET_FUZZ net_fuzz_datagram

corpus="$build/net-fuzz-corpus"
mkdir -p "$corpus"
cd "$build"
./net/net_fuzz_datagram -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "net-fuzz-corpus"
