#!/usr/bin/env bash
# Builds the Debian package, the Windows zip and the site's zip twice, from
# two copies of the tree in two folders of different names, and checks that
# each comes out the same, byte for byte. Both copies take SOURCE_DATE_EPOCH
# from the last commit (no git history is copied, so it is passed on). Needs
# what `tools/install_build_deps.sh build windows package web` installs.
#   tools/check_reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# A clean copy of the tree as it stands, tracked files with their changes.
snapshot=$(git stash create 2>/dev/null || true)
builds=()
for folder in first "the second build"; do
    mkdir -p "$work/$folder"
    git archive --format=tar "${snapshot:-HEAD}" | tar -x -C "$work/$folder"
    (
        set -e
        cd "$work/$folder"
        cmake --preset release
        cmake --build --preset release
        (cd build/release && cpack)
        cmake --preset windows && cmake --build --preset windows
        (cd build/windows && cpack)
        cmake --preset web -DDUMPERS_BUILD_WEB_TESTS=OFF && cmake --build --preset web
    ) >"$work/$folder.log" 2>&1 &
    builds+=($!)
done
for build in "${builds[@]}"; do
    wait "$build" || { tail -n 20 "$work"/*.log; echo "check_reproducible.sh: a build failed"; exit 1; }
done

status=0
for package in build/release/chunk-dumpers_*_amd64.deb build/windows/chunk-dumpers-*-win64.zip \
               build/web-build/chunk-dumpers-*-web.zip; do
    first=$(echo "$work"/first/$package)
    second=$(echo "$work/the second build"/$package)
    if cmp -s "$first" "$second"; then
        echo "same bytes: $(basename "$first")"
    else
        echo "differs between two builds: $(basename "$first")"
        status=1
    fi
done
exit $status
