#!/bin/sh
# Installs what building the programs and running their tests needs on a
# Debian machine, and nothing when it is all there already. The tools of
# the other builds (wine, MinGW-w64, clang's fuzzer, the packagers) stay
# out: .ci/run installs those for itself.
set -e
missing=""
for package in cmake make g++ libgtest-dev time; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing="$missing $package"
done
[ -n "$missing" ] || exit 0
as_root=""
[ "$(id -u)" -eq 0 ] || as_root=sudo
$as_root apt-get update -qq
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
