#!/usr/bin/env bash
# Builds both packages and checks them as a user would meet them. The Debian
# one passes lintian without an error or a warning, installs programs that
# work and their man pages, removes cleanly, and depends on libc6 alone, its
# programs needing the C library and nothing else; the Windows zip
# holds both programs, the samples with their dumps and both documents, and
# its programs run under wine. Needs root (the Debian package is installed,
# tried and removed again) and what `tools/install_build_deps.sh build
# windows wine package` installs.
#   tools/check_packages.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# The package is installed machine-wide: one check at a time holds it, so
# that two checkouts' checks never install or remove it under each other.
# Whatever happens, an interrupt included, the package is removed again, the
# unzipped files go, and wine's server of this checkout ends.
exec 9>/run/lock/chunk-dumpers-package-check.lock
flock 9
installed=false
unzipped=""
cleanup() {
    ! $installed || dpkg -r chunk-dumpers >/dev/null 2>&1 || true
    [ -z "$unzipped" ] || rm -rf "$unzipped"
    tests/wine_run.sh --stop
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

cmake --preset windows >/dev/null && cmake --build --preset windows >/dev/null
cmake --preset release >/dev/null && cmake --build --preset release >/dev/null
(cd build/release && cpack >/dev/null) && (cd build/windows && cpack >/dev/null)
deb=$(ls build/release/chunk-dumpers_*_amd64.deb)
lintian --fail-on error,warning "$deb"
dpkg-deb --field "$deb" Depends | grep -q libc6 || { echo "$deb has no Depends on libc6"; exit 1; }
installed=true
dpkg -i "$deb" >/dev/null
# By their full path: an install under /usr/local would come first in PATH.
/usr/bin/object_dump examples/sample.object | cmp - examples/sample.object.txt
/usr/bin/model_dump examples/sample.model | cmp - examples/sample.model.txt
for page in object_dump model_dump; do
    zcat "/usr/share/man/man1/$page.1.gz" | grep '^\.TH' >/dev/null
    ! command -v man >/dev/null || man -w "$page" >/dev/null
done
dpkg -r chunk-dumpers >/dev/null
installed=false
if dpkg -L chunk-dumpers >/dev/null 2>&1 || [ -e /usr/bin/object_dump ] || [ -e /usr/share/doc/chunk-dumpers ]; then
    echo "chunk-dumpers left files behind"; exit 1
fi

zip=$(ls build/windows/chunk-dumpers-*-win64.zip)
listing=$(unzip -Z1 "$zip")
for file in bin/object_dump.exe bin/model_dump.exe README.txt LICENSE.txt \
            sample.object sample.object.txt sample.model sample.model.txt; do
    grep -q "/$file\$" <<<"$listing" || { echo "$zip lacks $file"; exit 1; }
done
unzipped=$(mktemp -d)
unzip -q "$zip" -d "$unzipped"
folder=$(echo "$unzipped"/*)
if LC_ALL=C grep -q '[^[:print:][:space:]]' "$folder/README.txt" ||
   tr -d '\r' <"$folder/README.txt" | awk 'length > 80 { found = 1 } END { exit !found }'; then
    echo "README.txt is not plain ASCII of at most 80 columns"; exit 1
fi
tests/wine_run.sh "$folder/bin/object_dump.exe" "$folder/sample.object" | cmp - "$folder/sample.object.txt"
tests/wine_run.sh "$folder/bin/model_dump.exe" "$folder/sample.model" | cmp - "$folder/sample.model.txt"

# Last, so that every other check has spoken: the programs need the C
# library alone (no C++ runtime library, no libgcc_s), and so the package
# depends on libc6 and nothing else.
depends=$(dpkg-deb --field "$deb" Depends)
if ! grep -Eq '^libc6( \(>= [^)]*\))?$' <<<"$depends"; then
    echo "$deb depends on more than libc6: $depends"; exit 1
fi
for program in build/release/object_dump build/release/model_dump; do
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | paste -sd' ')
    if [ "$needed" != "libc.so.6" ] || ldd "$program" | grep -Eq 'libstdc\+\+|libgcc_s'; then
        echo "$program needs more than the C library: $needed"; exit 1
    fi
done
