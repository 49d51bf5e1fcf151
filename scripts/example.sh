#!/usr/bin/env bash
# Builds tavicore and runs it on the shipped example project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVICORE_TESTS=OFF
cmake --build build -j "$(nproc)"
cd examples
../build/tavicore example.tvp example.tvs
