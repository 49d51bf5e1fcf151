#!/usr/bin/env bash
# Builds tavicore and its tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors) and runs every test; builds tavicore alone as a
# Release build, as scripts/example.sh does, with warnings as errors (the
# optimiser of a Release build gives warnings that a Debug build does
# not); then builds the fuzz targets of the input readers with clang and
# replays each seed corpus once (a regression run of seconds, not a
# fuzzing session).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVICORE_SANITIZE=ON -DTAVICORE_WERROR=ON
cmake --build build-test -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-test --output-on-failure -j "$(nproc)"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTAVICORE_WERROR=ON -DTAVICORE_TESTS=OFF
cmake --build build-release -j "$(nproc)"
FUZZ_BUILD_JOBS="$(nproc)" scripts/fuzz.sh --replay
