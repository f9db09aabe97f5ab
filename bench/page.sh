#!/usr/bin/env bash
# The page in headless Chromium and the node runner beside the console
# program on the bench files, files of a million small chunks and a
# skip-heavy file among them, and the page's search beside grep: one table of
# medians and ratios (bench/page_bench.mjs). Needs the page's build and its
# tests' packages: cmake --workflow --preset web. Files are made in a
# temporary folder under build/ and removed afterwards.
#   bench/page.sh [MIB] [RUNS]     (defaults: 200 MiB files, 5 rounds)
# PAGE_BENCH_BEFORE=FOLDER also runs the site in FOLDER (the page as it was,
# built from another commit) in the same rounds, its times beside.
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-200}
runs=${2:-5}
build=build/web-build
if [ ! -f build/web/dump.mjs ] || [ ! -d "$build/page-test/node_modules" ] || [ ! -x "$build/native/make_bench_files" ]; then
    echo "bench/page.sh needs the page's build and its tests: cmake --workflow --preset web" >&2
    exit 1
fi
work=$(mktemp -d "$PWD/build/page-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/native/make_bench_files" "$work" "$mib"
"$build/native/make_bench_files" --chunks "$work"
echo "Measured on $(git rev-parse --short HEAD) ($(date -u +%F)), files of $mib MiB, $runs rounds; at the start:$(uptime)"
node bench/page_bench.mjs "$PWD/build/web" "$PWD/$build/page-test" "$PWD/$build/native" "$work" "$runs" \
    decode.object skip.object model.bin vmap.object chunks.model versions.object
echo "At the end:$(uptime)"
