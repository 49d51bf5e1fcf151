#!/usr/bin/env bash
# Builds tavicore and runs it on the shipped example project, in a work
# directory of the build tree that also holds the files of browser/ (the
# result browser looks for them in the directory tavicore ran from), and
# prints where to open the result.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVICORE_TESTS=OFF
cmake --build build -j "$(nproc)"

work="$repo/build/example"
rm -rf "$work"
mkdir -p "$work"
cp examples/example.tvp examples/example.tvs browser/* "$work"/
cd "$work"
"$repo/build/tavicore" example.tvp example.tvs
echo "Result: open $work/example.res/example_main.htm in a web browser"
echo "Log:    $work/example.res/Tavimoro_log.txt"
