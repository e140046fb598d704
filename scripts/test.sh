#!/usr/bin/env bash
# Builds Aquiron and runs the whole test suite, then the tests of the Python result tools. With
# --sanitize, builds a second time with AddressSanitizer and UndefinedBehaviorSanitizer (in
# build-sanitize/) and runs both there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
dir=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=Debug -DAQUIRON_SANITIZE=ON -DAQUIRON_BENCH=OFF)
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
# Tests share scratch file names, so they run one after another.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$dir" --output-on-failure --timeout 300
# The Python tools, on Debian's interpreter, against this build's simulator and dump program.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  AQUIRON_BUILD="$dir" PYTHONPATH=python /usr/bin/python3 python/tests/run.py
