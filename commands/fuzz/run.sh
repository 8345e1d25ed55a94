#!/usr/bin/env bash
# Builds the game-message receive path's libFuzzer target (scripts/fuzz-build.sh), seeds it with
# well-formed packages and runs it.
#   commands/fuzz/run.sh [seconds]      default 600
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-600}
build=build-fuzz
scripts/fuzz-build.sh ZQ_COMMANDS_FUZZ commands_fuzz_netmsg

corpus="$build/commands-fuzz-corpus"
mkdir -p "$corpus"
# Seeds: [control][u16 length][package]. A chat line from slot 1 to the host, run at once; an
# object prefix, an energy change and a log mark for the client; a level start with readiness.
seed() { printf "$2" > "$corpus/seed-$1"; }
seed talk '\x12\x13\x00\x1e\x00\x00\x00\x00\x00\x11\x00\x00\x00\xff\xff\x03\x00\x68\x69\x00\x1f\x00'
seed object '\x31\x10\x00\x1e\x00\x05\x00\x00\x00\x03\x80\x05\x02\x0a\x00\x06\x00\x1f\x00'
seed start '\x11\x16\x00\x1e\x00\x00\x00\x00\x00\x07\x00\x02\x00\x00\x00\x05\x00\x00\x00\x00\x00\x16\x00\x1f\x00'
seed level '\x11\x0e\x00\x1e\x00\x00\x00\x00\x00\xa1\x00\x01\x00\x00\x00\x1f\x00'
seed ready '\x12\x10\x00\x1e\x00\x00\x00\x00\x00\x0a\x00\x01\x00\x01\x00\x00\x00\x1f\x00'

cd "$build"
./commands_fuzz_netmsg -max_total_time="$seconds" -max_len=20000 -print_final_stats=1 "commands-fuzz-corpus"
