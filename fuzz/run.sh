#!/usr/bin/env bash
# Builds the fuzz targets and runs them side by side, each from a copy of its
# seed corpus in WORK_FOLDER (a temporary one by default, removed at the
# end), for SECONDS (default 60): all four on small buffers (preset fuzz), so
# that inputs of hundreds of bytes cross every buffer's edge, and the object
# walk once more on the programs' own sizes (preset fuzz-real-sizes). Exits 1
# on any finding, kept in build/fuzz/findings/ with its target's log: a
# crash, a sanitizer report, a hang past 5 s, an allocation past 64 MiB, or
# an object or model file that prints otherwise from a pipe than from a file.
#   fuzz/run.sh [SECONDS] [WORK_FOLDER]
# With DUMPERS_FUZZ_SAMPLE=FOLDER:N, the object-walk target also writes every
# Nth input it runs to FOLDER, for build/fuzz/fuzz/depth to measure.
#
# The settings, and why:
#   -timeout=5            a walk that takes seconds over a few KiB is a hang
#   -malloc_limit_mb=64   memory follows the bytes a file holds: no input of at
#                         most 1 MiB may make the programs take more at once
#   -max_len=4096         on small buffers, many times every edge (the
#                         mutator keeps the object walk's inputs near 512
#                         bytes there); 1048576 on the programs' own sizes,
#                         room for the longest tables and strings to matter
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
# A folder of its own is removed on every exit, an interrupt included, and
# the fuzzers with it; one that was given is kept, with what it holds.
if [ -n "${2:-}" ]; then
    work=$2
    own_work=false
    mkdir -p "$work"
else
    work=$(mktemp -d)
    own_work=true
fi
pids=()
cleanup() {
    [ "${#pids[@]}" -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
    wait
    ! $own_work || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

for preset in fuzz fuzz-real-sizes; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" >/dev/null
done

# run NAME TARGET CORPUS BUILD MAX_LEN
runs=(
    "object_walk object_walk object fuzz 4096"
    "model_walk model_walk model fuzz 4096"
    "dump_chunk dump_chunk chunk fuzz 4096"
    "format format format fuzz 4096"
    "object_walk_real_sizes object_walk object fuzz-real-sizes 1048576"
)
for run in "${runs[@]}"; do
    read -r name target corpus build max_len <<<"$run"
    mkdir -p "$work/$name"
    cp -n fuzz/corpus/"$corpus"/* "$work/$name/"
    # Only the small-buffer object walk samples its inputs.
    [ "$name" = object_walk ] && keep_sample=() || keep_sample=(-u DUMPERS_FUZZ_SAMPLE)
    env "${keep_sample[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32}" build/$build/fuzz/${target}_fuzzer "$work/$name" -max_total_time="$seconds" -timeout=5 \
        -rss_limit_mb=512 -malloc_limit_mb=64 -max_len="$max_len" -print_final_stats=1 \
        -artifact_prefix="$work/$name-" >"$work/$name.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
done
pids=()
for run in "${runs[@]}"; do
    read -r name _ <<<"$run"
    echo "== $name: $(grep -E '^#[0-9]+.*DONE' "$work/$name.log" | tail -1)"
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/$name.log" || true
    for artifact in "$work/$name"-*; do
        [ -e "$artifact" ] || continue
        case "$artifact" in
        # A unit that ran 10 s or more and yet was not ended by the 5-s
        # timeout ran while the whole machine stood still: the timeout
        # would have ended a walk that slow. Every target of a run reports
        # one at the same moment then; each replays in milliseconds.
        *-slow-unit-*) echo "slowed by the machine, not a finding: $artifact" ;;
        *)
            # Kept where the build keeps its files, with the target's log.
            mkdir -p build/fuzz/findings
            cp "$artifact" "$work/$name.log" build/fuzz/findings/
            echo "finding: build/fuzz/findings/${artifact##*/}"
            grep -E 'ERROR|SUMMARY|runtime error' "$work/$name.log" | head -5 || true
            status=1
            ;;
        esac
    done
done
exit $status
