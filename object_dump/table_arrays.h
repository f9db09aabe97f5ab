// The uv pairs and unk0 values of one vertex-map table, handed out entry by
// entry. Entry i needs the pair at 8 × i in the first array and the value at
// 4 × i in the second, which begins 8 × cnt bytes after the first, so the
// two are read in runs from their own places, never held whole:
//   - arrays that fit the payload's window are decoded in place;
//   - from a stream that can seek, each run is read from both places through
//     two bounded windows, and the stream then stands after the arrays;
//   - from a pipe, which cannot go back, the arrays are first copied as they
//     arrive to a temporary file, and read from there in the same runs.
//
//     TableArrays arrays;
//     if (open_arrays(p, entries, arrays)) {
//         VMapEntry entry;
//         while (take_entry(arrays, entry))
//             print_line(...);
//         close_arrays(arrays);
//     }
#pragma once

#include "chunk_stream.h"
#include "little_endian.h"
#include "payload_cursor.h"

#include <cstdint>

struct VMapEntry {
    float u; // the pair's first value
    float v; // its second
    int32_t unk0;
};

struct TableArrays {
    Payload* p;
    ChunkStream* source; // where runs are read: the input or the spool; null when the window holds the arrays
    ChunkStream spooled; // the stream over `spool`
    FileHandle spool;    // the arrays of a table from a pipe
    uint64_t entries;    // the table's cnt, or 0 for a cnt of 0 or less
    uint64_t done;       // entries before the current run
    const uint8_t* uv;   // the current run's pairs and values
    const uint8_t* unk0;
    size_t run;          // entries in the current run
    size_t next;         // the run's next entry
    uint64_t first_pair; // where the pairs start in `source`
    uint64_t arrays_at;  // where they start in the input
    bool cut;            // the input ended inside a run: it shrank while the table was read
};

// Makes the arrays of a table of `entries` entries ready to hand out. False
// when there is no entry to hand out: the payload or the file ends inside
// the arrays (the payload has then run out), or a pipe's arrays could not be
// kept for reading (that is said at once, the arrays are passed over, and the
// run will end with status 1).
bool open_arrays(Payload& p, uint64_t entries, TableArrays& t);

// Reads the next run; false at the end of the table, or when the rest of
// the table cannot be read.
bool next_run(TableArrays& t);

// The next entry; false when there is none to print.
inline bool take_entry(TableArrays& t, VMapEntry& entry)
{
    if (t.next == t.run && !next_run(t))
        return false;
    entry.u = load_le<float>(t.uv + 8 * t.next);
    entry.v = load_le<float>(t.uv + 8 * t.next + 4);
    entry.unk0 = load_le<int32_t>(t.unk0 + 4 * t.next);
    ++t.next;
    return true;
}

// Stands the payload right after the arrays, as if it had read them in
// order; an input cut short while they were read runs the payload out there.
void close_arrays(TableArrays& t);
