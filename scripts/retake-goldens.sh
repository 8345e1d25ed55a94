#!/usr/bin/env bash
# Re-takes every golden image: builds as scripts/test.sh does and runs the test suites of the test
# files that compare with goldens with ZQ_UPDATE_GOLDEN=1, so that they write what they see instead
# of comparing. An argument narrows the run to the suites whose names match it (an extended regular
# expression, e.g. WindowShots). Look at every changed golden before committing it: the PNG files
# directly, the fingerprints through the <build>/golden/*_actual.ppm pictures.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-asan
jobs=${ZQ_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_BUILD_TESTS=ON -DZQ_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

# The suites of every test file that takes or compares goldens.
mapfile -t files < <(grep -rlE --include='test_*.cpp' 'expectGolden|expectWindowGolden|ZQ_UPDATE_GOLDEN' \
  --exclude-dir='build*' .)
suites=$(sed -nE 's/^TEST(_F|_P)?\(([A-Za-z0-9_]+),.*/\2/p' "${files[@]}" | sort -u | grep -E "${1:-.}" | paste -sd'|' || true)
if [ -z "$suites" ]; then
  echo "No test suite that compares with goldens matches '${1:-}'." >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ZQ_UPDATE_GOLDEN=1 ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "^(${suites})\\."

echo
echo "Goldens that changed (look at each before committing it):"
git status --short -- ':(glob)**/golden/**' || true
