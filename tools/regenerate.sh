#!/usr/bin/env bash
# Rewrites every file the project's own code writes, after a change to the
# decoded ids, their layouts (chunk_kit/chunk_layouts.h) or the samples
# (chunk_kit/samples.h): examples/ (the samples and their dumps), fuzz/corpus/
# (the seeds), the list of what object_dump decodes where the documents say
# it (README.md, man/object_dump.1.in, the package description in
# CMakeLists.txt), README.md's example dump, and the layouts the page's mesh
# reader takes its offsets from (web/mesh/mesh_layouts.js). It first builds,
# in the default preset's folder, the three programs that write them, and
# nothing else, and ends by listing each file whose bytes it changed, made or
# removed; review the diff after.
#   tools/regenerate.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Every file it writes, each with a digest of its bytes.
written=(examples fuzz/corpus README.md man/object_dump.1.in CMakeLists.txt web/mesh/mesh_layouts.js)
digests() { find "${written[@]}" -type f -print0 | sort -z | xargs -0 sha256sum; }
before=$(digests)

cmake --preset default >/dev/null
cmake --build --preset default --target make_examples make_seeds make_mesh_layouts
build/default/tests/make_examples examples
rm -f fuzz/corpus/*/*
build/default/make_seeds fuzz/corpus
build/default/tests/make_mesh_layouts web/mesh/mesh_layouts.js

# The list runs from "the object's" to the stop that ends it, and is wrapped
# anew from where it starts, as wide as the widest line it stood on.
LIST=$(build/default/tests/make_examples --decoded-list) perl -0pi -e '
    s{the object\x27s\s.*?\band\s+each\s+mesh\x27s\s.*?(?=[.;)])}{
        my $column = $-[0] - (rindex($_, "\n", $-[0]) + 1);
        my $width = 0;
        for my $line (split /\n/, substr($_, $-[0] - $column, $+[0] - $-[0] + $column)) {
            $width = length($line) if length($line) > $width;
        }
        my $wrapped = "";
        for my $word (split / /, $ENV{LIST}) {
            if ($wrapped eq "") {
            } elsif ($column + 1 + length($word) > $width) {
                $wrapped .= "\n";
                $column = 0;
            } else {
                $wrapped .= " ";
                $column++;
            }
            $wrapped .= $word;
            $column += length($word);
        }
        $wrapped
    }se' README.md man/object_dump.1.in CMakeLists.txt

# README's example dump: each line it shows becomes the line of the sample's
# dump that it stands for, the next that reads the same up to its sizes.
perl -0pi -e '
    open(my $in, "<", "examples/sample.object.txt") or die "examples/sample.object.txt: $!";
    my @dump = do { local $/ = "\n"; <$in> };
    s{(\$ build/default/object_dump examples/sample\.object\n)(.*?)(?=```)}{
        my ($command, $shown, $at) = ($1, $2, 0);
        my $out = "";
        for my $line (split /^/, $shown) {
            if ($line ne "...\n") {
                (my $key = $line) =~ s/size is .*//s;
                $at++ while $at < @dump && $dump[$at] ne $line && index($dump[$at], $key) != 0;
                $line = $dump[$at++] if $at < @dump;
            }
            $out .= $line;
        }
        $command . $out
    }se' README.md

echo "== rewritten by tools/regenerate.sh"
awk 'NR == FNR { was[$2] = $1; next }
     !($2 in was) { print "made     " $2; next }
     was[$2] != $1 { print "changed  " $2 }
     { delete was[$2] }
     END { for (path in was) print "removed  " path }' <(printf '%s\n' "$before") <(digests) | sort -k2 |
    grep . || echo "nothing: every file already held what the code writes"
