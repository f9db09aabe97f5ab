#!/usr/bin/env bash
# Builds the fuzz targets and runs all four side by side, each from a copy of
# its seed corpus, for SECONDS (default 60). Exits 1 on any finding: a crash,
# a sanitizer report, a hang past 5 s, an allocation past 64 MiB, or an
# object or model file that prints otherwise from a pipe than from a file.
#   fuzz/run.sh [SECONDS] [WORK_FOLDER]
# With DUMPERS_FUZZ_SAMPLE=FOLDER:N, the object-walk target also writes every
# Nth input it runs to FOLDER, for build/fuzz/fuzz/depth to measure.
#
# The settings, and why:
#   -timeout=5            a walk that takes seconds over a few KiB is a hang
#   -malloc_limit_mb=64   memory follows the bytes a file holds: no input of at
#                         most 1 MiB may make the programs take more at once
#   -max_len=1048576      room for the longest tables and strings to matter
#   -rss_limit_mb=512     a leak or a runaway is a finding, not a slow machine
#   ASAN_OPTIONS=quarantine_size_mb=32
#                         AddressSanitizer keeps freed memory back to catch
#                         late uses; its default 256 MiB quarantine fills, RSS
#                         passes half the RSS limit, and libFuzzer then purges
#                         the allocator every second: measured, half the run
#                         went there. 32 MiB keeps each target near 90 MiB
#                         RSS and ran about 3 times the executions.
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
    ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32} build/fuzz/fuzz/${target}_fuzzer "$work/$target" -max_total_time="$seconds" -timeout=5 \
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
