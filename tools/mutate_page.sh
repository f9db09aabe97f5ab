#!/usr/bin/env bash
# The page's mutation run: StrykerJS (pinned in web/package.json, installed by
# `npm ci --prefix web`) changes the named scripts one small change at a time
# and runs the tests that reach each one (tools/mutate_page_tests.mjs), then
# prints each file's mutation score and the mutants no test caught. Its
# configuration, with the mutants known to change nothing and why, is
# web/stryker.config.cjs; its reports go to build/mutate_page/ (report.html,
# report.json).
#
# Under node, the default: the units (web/tests/units/) that reach each file.
# A file that none reaches is named and left out: run it in Chromium.
#
# In Chromium, --browser TEST: that browser test (web/tests/TEST) on each
# mutant in turn, as ctest runs it in the web build (`cmake --workflow --preset
# web` first), one at a time: a run of the test for each mutant.
#   tools/mutate_page.sh [FILE...]                   (default: every script of the page's rooms)
#   tools/mutate_page.sh --browser TEST FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

browser=""
if [ "${1-}" = "--browser" ]; then
    [ $# -ge 3 ] || { echo "usage: tools/mutate_page.sh --browser TEST FILE..." >&2; exit 2; }
    browser=$2
    shift 2
fi

files=()
if [ $# -eq 0 ]; then
    mapfile -t files < <(git ls-files 'web/main.js' 'web/base/*.js' 'web/run/*.js' 'web/store/*.js' 'web/views/*.js' \
        'web/mesh/*.js' 'web/byte_search/*.js' 'web/compare/*.js' 'web/site/*.js')
else
    files=("$@")
fi

[ -d web/node_modules/@stryker-mutator/core ] || npm ci --prefix web --no-audit --no-fund --loglevel=error

chosen=()
for file in "${files[@]}"; do
    [ -f "$file" ] || { echo "no such file: $file" >&2; exit 2; }
    name=${file#web/}
    if [ -n "$browser" ]; then
        if [ "$name" = run/program.pre.js ]; then
            # Pasted into each program's module when it is linked: its
            # mutants would need the programs linked again for each.
            echo "left out: $file, which only the programs' link puts in the site" >&2
            continue
        fi
    elif [ -z "$(cd web && node ../tools/mutate_page_tests.mjs --units "$name")" ]; then
        echo "left out: $file, which no unit test reaches (tools/mutate_page.sh --browser TEST $file)" >&2
        continue
    fi
    chosen+=("$name")
done
[ ${#chosen[@]} -gt 0 ] || { echo "no file to mutate" >&2; exit 1; }

if [ -n "$browser" ]; then
    build=$PWD/build/web-build
    [ -f "$build/CTestTestfile.cmake" ] && [ -d "$build/page-test/node_modules" ] ||
        { echo "no web build with its tests' packages in $build: cmake --workflow --preset web" >&2; exit 1; }
    export MUTATE_PAGE_BROWSER=$browser MUTATE_PAGE_BUILD=$build
    export MUTATE_PAGE_JOBS=${MUTATE_PAGE_JOBS:-1} MUTATE_PAGE_TIMEOUT_MS=${MUTATE_PAGE_TIMEOUT_MS:-600000}
fi

mkdir -p build/mutate_page
started=$(date +%s)
status=0
(cd web && MUTATE_PAGE_FILES=$(IFS=,; echo "${chosen[*]}") node node_modules/@stryker-mutator/core/bin/stryker.js \
    run stryker.config.cjs) || status=$?
echo "mutation run of ${#chosen[@]} file(s) took $(($(date +%s) - started)) s; report: build/mutate_page/report.html"
exit "$status"
