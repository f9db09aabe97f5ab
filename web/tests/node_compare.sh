#!/usr/bin/env bash
# Runs both programs under node (SITE/dump.mjs) and as the console programs
# of NATIVE over every FILE given, and over the cases with no file: no
# argument, a missing file, a folder. Standard output, standard error and the
# exit status must be the same, byte for byte. The cases run side by side,
# one per core.
#   node_compare.sh SITE NATIVE FILE...
set -uo pipefail
site=$1
native=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

compare() { # case number, program, arguments...
    local at="$work/$1" program=$2
    shift 2
    "$native/$program" "$@" >"$at.native.out" 2>"$at.native.err"
    local native_status=$?
    node "$site/dump.mjs" "$program" "$@" >"$at.web.out" 2>"$at.web.err"
    local web_status=$?
    if [ "$native_status" -eq "$web_status" ] && cmp -s "$at.native.out" "$at.web.out" &&
       cmp -s "$at.native.err" "$at.web.err"; then
        echo passed >"$at.result"
    else
        {
            echo "differs: $program $* (status $native_status native, $web_status node)"
            cmp "$at.native.out" "$at.web.out" | head -1
            cmp "$at.native.err" "$at.web.err" | head -1
        } >"$at.result"
    fi
    rm -f "$at".*.out "$at".*.err
}

cases=0
for program in object_dump model_dump; do
    for arguments in "" "$work/missing" "$work" "$@"; do
        while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
        cases=$((cases + 1))
        # shellcheck disable=SC2086  # no argument at all for the empty case
        compare "$cases" "$program" ${arguments:+"$arguments"} &
    done
done
wait
passed=$(cat "$work"/*.result | grep -c '^passed$')
grep -hv '^passed$' "$work"/*.result
echo "$passed passed, $((cases - passed)) failed"
[ "$passed" -eq "$cases" ]
