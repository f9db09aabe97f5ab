#!/usr/bin/env bash
# Runs both programs under node (SITE/dump.mjs) and as the console programs
# of NATIVE over every FILE given, and over the cases with no file: no
# argument, a missing file, a folder. Standard output, standard error and the
# exit status must be the same, byte for byte.
#   node_compare.sh SITE NATIVE FILE...
set -uo pipefail
site=$1
native=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
compare() { # program, arguments...
    local program=$1
    shift
    "$native/$program" "$@" >"$work/native.out" 2>"$work/native.err"
    local native_status=$?
    node "$site/dump.mjs" "$program" "$@" >"$work/web.out" 2>"$work/web.err"
    local web_status=$?
    if [ "$native_status" -eq "$web_status" ] && cmp -s "$work/native.out" "$work/web.out" &&
       cmp -s "$work/native.err" "$work/web.err"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "differs: $program $* (status $native_status native, $web_status node)"
        cmp "$work/native.out" "$work/web.out" | head -1
        diff <(head -c 2000 "$work/native.err") <(head -c 2000 "$work/web.err") | head -5
    fi
}

for program in object_dump model_dump; do
    compare "$program"
    compare "$program" "$work/missing"
    compare "$program" "$work"
    for file in "$@"; do
        compare "$program" "$file"
    done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
