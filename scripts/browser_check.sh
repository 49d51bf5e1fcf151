#!/usr/bin/env bash
# Looks at the result browser as a person would: builds a sample result with
# tests/tools/make_sample_result, puts the browser files of browser/ beside
# it (its working directory) and takes headless Chromium screenshots of the
# frame pages of its HTML result and of its XML result. Not part of CI.
#
# Usage: scripts/browser_check.sh [OUTPUT_DIR]
#   OUTPUT_DIR  where the sample and the screenshots go (default: a new
#               temporary directory); BUILD_DIR selects the build directory
#               (default: build-browser in the repository).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$repo/build-browser}"
out="${1:-$(mktemp -d /tmp/tavi_browser_XXXXXX)}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if ! command -v chromium >/dev/null 2>&1; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends chromium
fi

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target make_sample_result -j "$(nproc)"

work="$out/work"
rm -rf "$work"
mkdir -p "$work"
cp "$repo"/browser/* "$work"/
"$build/tests/tools/make_sample_result" "$work"

# chromium_run URL ARGS...: one headless Chromium run with a fresh profile.
chromium_run() {
    local url="$1" profile
    shift
    profile="$(mktemp -d)"
    timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --allow-file-access-from-files --user-data-dir="$profile" "$@" "$url" 2>/dev/null || true
    rm -rf "$profile"
}

status=0
for project in "demo project" "demo xml"; do
    base="$work/$project.res/$project"
    url_base="file://${base// /%20}"
    png="$out/${project// /_}.png"
    chromium_run "${url_base}_main.htm" --screenshot="$png" --window-size=1000,700
    if [ -s "$png" ]; then echo "screenshot: $png"; else echo "no screenshot of $project"; status=1; fi
    # The tree page must have drawn its folders.
    if chromium_run "${url_base}_tree.htm" --dump-dom | grep -q 'tree-row tree-folder'; then
        echo "tree drawn: $project"
    else
        echo "tree NOT drawn: $project"
        status=1
    fi
done
exit $status
