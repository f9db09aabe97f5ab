#!/usr/bin/env bash
# Runs each named host's programs (build/HOST, cross-built by its preset)
# under qemu-user over the examples, every fuzz-corpus file, a file of
# 2 GiB + 8 bytes and a sparse file of 6 GiB, and compares what they print,
# and their exit status, with the x86-64 build (build/default) byte for byte,
# by path and, for the examples and the corpus, through a pipe. The build
# with every buffer shrunk (small-buffers) is compared the same way, natively
# and without the two large files, which it would read 64 bytes at a time.
#   tools/compare_hosts.sh HOST...      (HOST: s390x, aarch64, i686 or small-buffers)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: tools/compare_hosts.sh HOST..." >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# An unknown chunk of 2 GiB, and two of 3 GiB before a version chunk: holes,
# so they cost no disk.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
{ le32 0x1234; le32 0x80000000; } >"$work/2gib.object"
truncate -s $((8 + 0x80000000)) "$work/2gib.object"
{ le32 0x1234; le32 0xC0000000; } >"$work/6gib.object"
truncate -s $((8 + 0xC0000000)) "$work/6gib.object"
{ le32 0x1234; le32 0xC0000000; } >>"$work/6gib.object"
truncate -s $((16 + 2 * 0xC0000000)) "$work/6gib.object"
{ le32 0x0900; le32 2; printf '\x01\x00'; } >>"$work/6gib.object"

status=0
for host in "$@"; do
    inputs=(examples/sample.object examples/sample.model fuzz/corpus/*/* "$work/2gib.object" "$work/6gib.object")
    case "$host" in
        s390x) qemu=qemu-s390x ;;
        aarch64) qemu=qemu-aarch64 ;;
        i686) qemu=qemu-i386 ;;
        small-buffers) qemu=""; inputs=("${inputs[@]:0:${#inputs[@]}-2}") ;;
        *) echo "compare_hosts.sh: no host named $host" >&2; exit 2 ;;
    esac
    runs=0
    for program in object_dump model_dump; do
        for input in "${inputs[@]}"; do
            expected=$(build/default/$program "$input"; echo "status $?")
            actual=$($qemu build/$host/$program "$input"; echo "status $?")
            if [ "$actual" != "$expected" ]; then
                echo "$host: $program $input prints otherwise than on x86-64"
                status=1
            fi
            case "$input" in
                "$work"/*) ;;
                *)  piped=$(cat "$input" | $qemu build/$host/$program /dev/stdin; echo "status $?")
                    [ "$piped" = "$expected" ] || { echo "$host: $program $input from a pipe prints otherwise"; status=1; } ;;
            esac
            runs=$((runs + 1))
        done
    done
    echo "== $host: $runs inputs compared with x86-64"
done
exit $status
