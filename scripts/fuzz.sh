#!/usr/bin/env bash
# Builds the libFuzzer targets of the input readers with clang (in
# build-fuzz/) and fuzzes one target, or every target in turn, for the
# given number of seconds each (default 60). New inputs that widen the
# coverage go to a scratch corpus under build-fuzz/; crashing inputs are
# written to build-fuzz/crashes/<target>/.
#   scripts/fuzz.sh                      every target, 60 s each
#   scripts/fuzz.sh fuzz_project 600     one target for ten minutes
#   scripts/fuzz.sh --replay             every corpus replayed once (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DTAVICORE_FUZZ=ON -DTAVICORE_TESTS=OFF >/dev/null
jobs=${FUZZ_BUILD_JOBS:-3}

targets() { ls tests/fuzz/fuzz_*.cpp | xargs -n1 basename | sed 's/\.cpp$//'; }

# Limits of one input: 10 s, 2 GB, 64 KB.
limits=(-timeout=10 -rss_limit_mb=2048 -max_len=65536)

if [ "${1:-}" = "--replay" ]; then
  cmake --build build-fuzz -j "$jobs" >/dev/null
  for t in $(targets); do
    echo "replaying the corpus of $t"
    # Files given one by one are each run once, and nothing is mutated.
    ASAN_OPTIONS=detect_leaks=1 "$root"/build-fuzz/"$t" "${limits[@]}" "$root"/tests/fuzz/corpus/"$t"/*
  done
  exit 0
fi

selected=${1:-all}
seconds=${2:-60}
for t in $(targets); do
  [ "$selected" = all ] || [ "$selected" = "$t" ] || continue
  cmake --build build-fuzz -j "$jobs" --target "$t" >/dev/null
  mkdir -p build-fuzz/corpus/"$t" build-fuzz/crashes/"$t"
  echo "fuzzing $t for $seconds s"
  (cd build-fuzz/crashes/"$t" && "$root"/build-fuzz/"$t" "${limits[@]}" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$root"/build-fuzz/crashes/"$t"/ \
      "$root"/build-fuzz/corpus/"$t" "$root"/tests/fuzz/corpus/"$t")
done
