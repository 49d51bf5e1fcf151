#!/usr/bin/env bash
# Builds tavicore and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors) and runs every test, the replay of each fuzz
# target's seed corpus among them; builds tavicore alone as a Release build,
# as scripts/example.sh does, with warnings as errors (the optimiser of a
# Release build gives warnings that a Debug build does not). The Release
# build runs at the lowest priority beside the test build and the tests, on
# the cores they leave idle; the script fails when either fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVICORE_SANITIZE=ON -DTAVICORE_WERROR=ON
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTAVICORE_WERROR=ON -DTAVICORE_TESTS=OFF
nice -n 19 cmake --build build-release -j "$(nproc)" >build-release/build.log 2>&1 &
release=$!
trap 'kill "$release" 2>/dev/null || true' EXIT
cmake --build build-test -j "$(nproc)"
tests=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-test --output-on-failure -j "$(nproc)" || tests=$?
if ! wait "$release"; then
  cat build-release/build.log
  echo "the Release build failed" >&2
  exit 1
fi
exit "$tests"
