#!/usr/bin/env bash
# Builds the fuzz targets and runs all four side by side, each from a copy of
# its seed corpus, for SECONDS (default 60). Exits 1 on any finding: a crash,
# a sanitizer report, a hang past 5 s, or an allocation past 64 MiB.
#   fuzz/run.sh [SECONDS] [WORK_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=${2:-$(mktemp -d)}
mkdir -p "$work"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

declare -A corpus=([object_walk]=object [model_walk]=model [dump_chunk]=chunk [format]=format)
pids=()
for target in object_walk model_walk dump_chunk format; do
    mkdir -p "$work/$target"
    cp -n fuzz/corpus/"${corpus[$target]}"/* "$work/$target/"
    build/fuzz/fuzz/${target}_fuzzer "$work/$target" -max_total_time="$seconds" -timeout=5 \
        -rss_limit_mb=512 -malloc_limit_mb=64 -max_len=1048576 -print_final_stats=1 \
        -artifact_prefix="$work/$target-" >"$work/$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
done
for target in object_walk model_walk dump_chunk format; do
    echo "== $target: $(grep -E '^#[0-9]+.*DONE' "$work/$target.log" | tail -1)"
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/$target.log" || true
    if ls "$work/$target"-* >/dev/null 2>&1; then
        echo "finding: $(ls "$work/$target"-*)"
        grep -E 'ERROR|SUMMARY|runtime error' "$work/$target.log" | head -5
        status=1
    fi
done
exit $status
