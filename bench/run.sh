#!/usr/bin/env bash
# Measures both programs against the cost of reading their input (cat) and
# of printing their output (the printf floor), on files made on demand in a
# temporary folder and removed afterwards. Prints one table.
#   bench/run.sh [MIB] [RUNS]     (defaults: 1024 MiB files, 5 runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-1024}
runs=${2:-5}

command -v hyperfine >/dev/null || apt-get install -y -qq hyperfine >/dev/null
command -v jq >/dev/null || apt-get install -y -qq jq >/dev/null
[ -x /usr/bin/time ] || apt-get install -y -qq time >/dev/null

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/make_bench_files" "$work" "$mib"

# Times a program against its reference, side by side in one hyperfine run;
# prints: mean seconds of each, and the ratio.
measure() {
    hyperfine --warmup 1 --runs "$runs" --style none --export-json "$work/t.json" \
        "$1" "$2" >/dev/null 2>&1
    jq -r '[.results[].mean] | "\(.[1]) \(.[0]) \(.[1] / .[0])"' "$work/t.json"
}

peak_rss_mib() {
    /usr/bin/time -f %M "$@" >/dev/null 2>"$work/rss" || true
    echo $(( $(tail -1 "$work/rss") / 1024 ))
}

row() { # file, program command, reference name, reference command, target
    read -r t_prog t_ref ratio < <(measure "$4" "$2")
    local size_mib=$(( $(stat -c %s "$1") >> 20 ))
    local rss=$(peak_rss_mib ${2})
    printf "| %-14s | %8s | %-12s | %8.3f | %-12s | %8.3f | %6.2f | %-6s | %5s |\n" \
        "$(basename "$1")" "$size_mib" "$(basename "${2%% *}")" "$t_prog" "$3" "$t_ref" "$ratio" "$5" "$rss"
}

echo "| file           | size MiB | program      | time s   | reference    | ref s    | ratio  | target | RSS MiB |"
echo "|----------------|----------|--------------|----------|--------------|----------|--------|--------|---------|"
row "$work/model.bin" "$bin/model_dump $work/model.bin" cat "cat $work/model.bin" "<= 1.3"
row "$work/skip.object" "$bin/object_dump $work/skip.object" cat "cat $work/skip.object" "<= 1.3"
row "$work/decode.object" "$bin/object_dump $work/decode.object" printf_floor "$bin/printf_floor $mib" "<= 1.25"
row "$work/sparse.object" "$bin/object_dump $work/sparse.object" cat "cat $work/sparse.object" "ends"

# The floor must print what the dumper prints, or it is no floor.
cmp -s <("$bin/object_dump" "$work/decode.object") <("$bin/printf_floor" "$mib") ||
    { echo "printf_floor and object_dump disagree on decode.object"; exit 1; }
echo "decode.object prints $(( $("$bin/object_dump" "$work/decode.object" | wc -c) >> 20 )) MiB of text;" \
     "sparse.object: $("$bin/object_dump" "$work/sparse.object" | tail -1)"
