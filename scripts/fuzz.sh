#!/usr/bin/env bash
# Runs one fuzz target for a time, on a corpus that starts with its seeds and the sample game
# folder's files that fit it (build-fuzz/corpus/<target>, kept between runs; findings go to
# build-fuzz/findings/<target>).
#   scripts/fuzz.sh --list
#   scripts/fuzz.sh <target> [seconds, default 600] [more libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--list" ] || [ $# -lt 1 ]; then
  scripts/fuzz-build.sh zq_fuzzseeds >/dev/null
  build-fuzz/zq_fuzzseeds --list
  exit 0
fi
target=$1
seconds=${2:-600}
shift $(( $# < 2 ? $# : 2 ))
scripts/fuzz-build.sh "$target"
exe=$(find build-fuzz -type f -name "$target" -perm -u+x | head -n 1)
corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
corpus=$PWD/$corpus findings=$PWD/$findings  # the targets may change the working directory
build-fuzz/zq_fuzzseeds "$target" build-fuzz/data "$corpus"
# The sanitizers name source lines through llvm-symbolizer-16 (llvm-16, scripts/install-deps.sh fuzz).
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  for symbolizer in /usr/bin/llvm-symbolizer-16 /usr/lib/llvm-16/bin/llvm-symbolizer; do
    if [ -x "$symbolizer" ]; then
      export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
      break
    fi
  done
fi
# Leaks are looked for at the end of each input; the inputs that crash land in findings.
"$exe" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=4096 -timeout=30 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus"
