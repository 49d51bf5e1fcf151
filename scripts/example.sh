#!/usr/bin/env bash
# Installs what is missing, builds tavicore and runs it on every example of
# examples/ (one project per data type, and a GenePop file translated into
# a project and then analysed), in a work directory of the build tree that
# also holds the files of browser/ (the result browser looks for them in
# the directory tavicore ran from), and prints where each result is.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVICORE_TESTS=OFF
cmake --build build -j "$(nproc)"

work="$repo/build/example"
rm -rf "$work"
mkdir -p "$work"
cp examples/* browser/* "$work"/
cd "$work"
failed=0

# Runs project.tvp with settings.tvs and says where its result is.
run() {
    local project=$1 settings=$2
    echo "== $project.tvp with $settings.tvs"
    if "$repo/build/tavicore" "$project.tvp" "$settings.tvs" run_silent </dev/null; then
        echo "   result: $work/$project.res/${project}_main.htm"
    else
        failed=1
    fi
    echo "   log:    $work/$project.res/Tavimoro_log.txt"
}

for project in example rflp microsat standard frequency; do
    run "$project" "$project"
done

echo "== genepop.gen translated into genepop.tvp (run file genepop_run.txt)"
cp genepop_run.txt tav_run.txt
if "$repo/build/tavicore" </dev/null; then
    echo "   project: $work/genepop.tvp"
    run genepop genepop
else
    failed=1
fi
echo "   translation log: $work/Tavimoro_log.txt"

echo "Open a result in a web browser; the README lists what each example runs."
exit "$failed"
