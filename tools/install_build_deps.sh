#!/bin/sh
# Installs from Debian's packages what a build needs, and nothing that is
# there already. Run as root, or as a user who may use sudo.
#   tools/install_build_deps.sh [SET...]
# SET is one or more of:
#   build     the programs and their tests (the default)
#   windows   the cross build of the Windows programs (MinGW-w64)
#   wine      the Windows programs' tests under wine
#   package   the Debian package and its check (dpkg-shlibdeps, file, lintian)
#   fuzz      the fuzz targets (clang++ and its sanitizer runtimes)
#   bench     the benchmark (hyperfine, jq)
#   check     the fresh-machine check (mmdebstrap) and the C++ files' layout
#             (clang-format)
#   hosts     the s390x, aarch64 and i686 builds and their tests under qemu-user
#   web       the page and the node runner (emscripten), and their tests
#             (Chromium, npm for the package that drives it, a native build)
set -e
[ $# -gt 0 ] || set -- build
wanted=""
for set_name in "$@"; do
    case "$set_name" in
        build) wanted="$wanted cmake ninja-build make g++ libgtest-dev time" ;;
        windows) wanted="$wanted g++-mingw-w64-x86-64" ;;
        wine) wanted="$wanted wine64" ;;
        package) wanted="$wanted dpkg-dev file lintian unzip" ;;
        fuzz) wanted="$wanted clang libclang-rt-14-dev" ;;
        bench) wanted="$wanted hyperfine jq time" ;;
        check) wanted="$wanted mmdebstrap clang-format" ;;
        hosts) wanted="$wanted g++-s390x-linux-gnu g++-aarch64-linux-gnu g++-i686-linux-gnu qemu-user googletest" ;;
        # A node from elsewhere brings its own npm, and Debian's would not
        # install beside it.
        web) wanted="$wanted cmake ninja-build make g++ emscripten chromium"
             command -v npm >/dev/null || wanted="$wanted npm" ;;
        *) echo "install_build_deps.sh: no set named $set_name" >&2; exit 2 ;;
    esac
done

missing=""
for package in $wanted; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

as_root=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install_build_deps.sh: cannot install$missing: run as root, or install sudo" >&2
        exit 1
    fi
    as_root="sudo"
fi
echo "installing:$missing"
$as_root apt-get update -qq
# No question is asked and no recommended package is pulled in (wine64 alone
# would bring some 250 more).
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
