#!/usr/bin/env bash
# Measures both programs against the cost of their bytes: reading the input
# (cat), printing the output (the printf floor), and writing the finished
# text through a pipe; and the Windows programs under wine against the Linux
# ones, start-up aside. Files are made on demand in a temporary folder and
# removed afterwards. Prints one table.
#   bench/run.sh [MIB] [RUNS]     (defaults: 1024 MiB files, 21 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
mib=${1:-1024}
runs=${2:-21}

tools/install_build_deps.sh build bench

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/release
work=$(mktemp -d)
# On every exit, an interrupt included: the files go, and wine's server of
# this checkout ends.
trap 'rm -rf "$work"; tests/wine_run.sh --stop' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
"$bin/make_bench_files" "$work" "$mib"

# Times commands side by side, interleaved: RUNS rounds after one warm-up,
# each round running every command once, so that the machine's swings fall
# on all of them alike. Prints each command's median seconds, in order. A
# command may fail (a run on a missing file does).
measure() {
    : >"$work/times"
    local round
    for ((round = 0; round <= runs; round++)); do
        hyperfine --runs 1 --ignore-failure --style none --export-json "$work/t.json" "$@" >/dev/null 2>&1
        [ "$round" -eq 0 ] || jq -r '[.results[].mean | tostring] | join(" ")' "$work/t.json" >>"$work/times"
    done
    local column
    for ((column = 1; column <= $#; column++)); do
        cut -d' ' -f"$column" "$work/times" | sort -g |
            awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
    done | paste -sd' '
}

peak_rss_mib() {
    /usr/bin/time -f %M "$@" >/dev/null 2>"$work/rss" || true
    echo $(( $(tail -1 "$work/rss") / 1024 ))
}

# Arithmetic on hyperfine's seconds, which may come in exponent notation.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
ratio() { awk "BEGIN { if ($2 > 0) printf \"%.2f\", $1 / $2; else printf \"-\" }"; }

table_row() { # name, size MiB, program, seconds, reference, seconds, target, RSS
    printf "| %-14s | %8s | %-22s | %8.3f | %-16s | %8.3f | %6s | %-7s | %7s |\n" \
        "$1" "$2" "$3" "$4" "$5" "$6" "$(ratio "$4" "$6")" "$7" "$8"
}

print_row() { # file, program, seconds, reference, seconds, target, RSS
    table_row "$(basename "$1")" "$(( $(stat -c %s "$1") >> 20 ))" "${@:2}"
}

row() { # file, program command, reference name, reference command, target
    read -r t_ref t_prog < <(measure "$4" "$2")
    print_row "$1" "$(basename "${2%% *}")" "$t_prog" "$3" "$t_ref" "$5" "$(peak_rss_mib $2)"
}

# A dump through a pipe, against its finished text through the same pipe.
pipe_row() { # file, target
    local text="$work/$(basename "$1").txt"
    "$bin/object_dump" "$1" >"$text"
    read -r t_ref t_prog < <(measure "cat $text | cat >/dev/null" "$bin/object_dump $1 | cat >/dev/null")
    print_row "$1" "object_dump | cat" "$t_prog" "cat text | cat" "$t_ref" "$2" "-"
}

# A file that streams in through a pipe, against the same bytes through the
# same pipe into cat.
from_pipe_row() { # file, target
    read -r t_ref t_prog < <(measure "cat $1 | cat >/dev/null" "cat $1 | $bin/object_dump /dev/stdin >/dev/null")
    bash -c "cat $1 | /usr/bin/time -f %M -o $work/rss $bin/object_dump /dev/stdin >/dev/null"
    print_row "$1" "cat | object_dump" "$t_prog" "cat | cat" "$t_ref" "$2" "$(( $(tail -1 "$work/rss") / 1024 ))"
}

# Output that cannot be written: the run ends at the first failed block,
# however much is left to print. The reference is the same run with its
# output thrown away.
full_row() { # file, target
    read -r t_ref t_prog < <(measure "$bin/object_dump $1 >/dev/null" "$bin/object_dump $1 >/dev/full")
    print_row "$1" "object_dump >/dev/full" "$t_prog" ">/dev/null" "$t_ref" "$2" "-"
}

# A string of MIB MiB that streams in through a pipe behind a header that
# claims 4 GiB, against the same bytes through the same pipe into cat.
string_pipe_row() { # target
    local bytes="(cat $work/string.header; head -c ${mib}M /dev/zero | tr '\\0' A)"
    read -r t_ref t_prog < <(measure "$bytes | cat >/dev/null" "$bytes | $bin/object_dump /dev/stdin >/dev/null")
    bash -c "$bytes | /usr/bin/time -f %M -o $work/rss $bin/object_dump /dev/stdin >/dev/null"
    table_row "string (pipe)" "$mib" "... | object_dump" "$t_prog" "... | cat" "$t_ref" "$1" \
        "$(( $(tail -1 "$work/rss") / 1024 ))"
}

# A folder of small files, each dumped by its own run in a shell loop,
# against cat of each: what a run costs beyond its bytes is its start-up.
small_files_row() { # target
    local files=("$work"/small/*.object)
    read -r t_ref t_prog < <(measure "for f in $work/small/*.object; do cat \$f; done >/dev/null" \
        "for f in $work/small/*.object; do $bin/object_dump \$f; done >/dev/null")
    table_row "small/ (${#files[@]})" "$(( $(du -sb "$work/small" | cut -f1) >> 20 ))" "object_dump, each" \
        "$t_prog" "cat, each" "$t_ref" "$1" "$(peak_rss_mib "$bin/object_dump" "${files[0]}")"
}

# The page's programs under node beside the console program, each less its
# own start-up (a run on a missing file), as the wine rows.
node_row() { # file, target
    read -r t_node t_node_start t_linux t_linux_start < <(measure \
        "node build/web/dump.mjs object_dump $1" "node build/web/dump.mjs object_dump $work/missing" \
        "$bin/object_dump $1" "$bin/object_dump $work/missing")
    print_row "$1" "node dump.mjs" "$(calc "$t_node - $t_node_start")" "object_dump" \
        "$(calc "$t_linux - $t_linux_start")" "$2" "-"
}

# A Windows program under wine against the Linux one, each less its own
# start-up: a run on a missing file.
wine_row() { # program, file, target
    read -r t_wine t_wine_start t_linux t_linux_start < <(measure \
        "tests/wine_run.sh build/windows/$1.exe $2" "tests/wine_run.sh build/windows/$1.exe $work/missing" \
        "$bin/$1 $2" "$bin/$1 $work/missing")
    print_row "$2" "$1.exe (wine)" "$(calc "$t_wine - $t_wine_start")" "$1" \
        "$(calc "$t_linux - $t_linux_start")" "$3" "-"
}

echo "| file           | size MiB | program                | time s   | reference        | ref s    | ratio  | target  | RSS MiB |"
echo "|----------------|----------|------------------------|----------|------------------|----------|--------|---------|---------|"
row "$work/model.bin" "$bin/model_dump $work/model.bin" cat "cat $work/model.bin" "<= 1.3"
row "$work/skip.object" "$bin/object_dump $work/skip.object" cat "cat $work/skip.object" "<= 1.3"
row "$work/decode.object" "$bin/object_dump $work/decode.object" printf_floor "$bin/printf_floor $mib" "<= 0.30"
pipe_row "$work/decode.object" "<= 1.5"
pipe_row "$work/vmap.object" "<= 2.0"
row "$work/sparse.object" "$bin/object_dump $work/sparse.object" cat "cat $work/sparse.object" "ends"
# The longest fields: a string streams; a vertex-map table is read from its
# two places in a file, or, from a pipe, in the temporary file its arrays are
# copied to.
row "$work/string.object" "$bin/object_dump $work/string.object" cat "cat $work/string.object" "RSS<=8"
row "$work/table.object" "$bin/object_dump $work/table.object" cat "cat $work/table.object" "RSS<=8"
from_pipe_row "$work/table.object" "RSS<=8"
full_row "$work/table.object" "<= 0.1 s"
string_pipe_row "<= 1.5"
small_files_row "<= 1.0"
if [ -f build/web/dump.mjs ] && command -v node >/dev/null; then
    node_row "$work/decode.object" "<= 3.0"
else
    echo "(no node row: it needs the page's build, cmake --workflow --preset web)"
fi
if command -v x86_64-w64-mingw32-g++ >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
    cmake --preset windows >/dev/null
    cmake --build --preset windows >/dev/null
    tests/wine_run.sh
    wine_row object_dump "$work/decode.object" "<= 2.0"
    wine_row object_dump "$work/skip.object" "<= 2.0"
    tests/wine_run.sh --stop
else
    echo "(no wine rows: they need MinGW-w64 and wine64)"
fi

# The floor must print what the dumper prints, or it is no floor.
cmp -s "$work/decode.object.txt" <("$bin/printf_floor" "$mib") ||
    { echo "printf_floor and object_dump disagree on decode.object"; exit 1; }
echo "decode.object prints $(( $(stat -c %s "$work/decode.object.txt") >> 20 )) MiB of text;" \
     "sparse.object: $("$bin/object_dump" "$work/sparse.object" | tail -1)"
