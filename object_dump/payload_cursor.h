// One chunk's payload as a case of dump_chunk sees it: a cursor that hands
// out the payload's fields in order and cannot move past the payload's end,
// whatever its counts and strings say.
//
// Bytes come from the stream through a window of at most `window_size`
// bytes, never beyond the payload's declared size: fixed-size fields and
// records are decoded inside the window, and a string is printed as it
// streams through it. A vertex-map table's two arrays are read from their two
// places in the file (TableArrays); only from a pipe are they held whole, and
// then only the bytes that really arrive. So memory stays flat whatever a
// size, a count or a string's length declares.
//
// The rules, worked through: a flags chunk (EOBJ_CHUNK_FLAGS, one int32_t)
// whose header says 4 bytes, in a file that ends 2 bytes into the payload.
//
//     Payload p = open_payload(in, 4);   // nothing read yet
//     int32_t flags;
//     if (take(p, flags))                // 2 of 4 bytes arrive: false, and
//         print_line(...);               // the payload is now run out
//     skip_to_payload_end(p);            // nothing left to pass: the file ended
//     report_short_payload(p, id);       // "OBJ parser: payload of chunk
//                                        //  0x0903 ends inside a field at
//                                        //  offset X", X the file's end
//
// Once a payload has run out, every later take fails too, so a case never
// checks more than the field it is about to print: the fields that fit are
// printed, nothing after the first missing one, and the one line that says
// so comes from report_short_payload, after the case.
#pragma once

#include "chunk_stream.h"
#include "little_endian.h"
#include "output.h"

#include <cstdint>
#include <memory>
#include <vector>

// The most a case decodes in place at once: the largest record (a 25-byte
// vertex-map reference) with room to spare.
constexpr size_t max_record = 64;

struct Payload {
    ChunkStream* in;
    uint64_t start;              // offset of the first payload byte
    uint32_t size;               // the declared payload size
    uint32_t pulled;             // payload bytes taken from the stream so far
    std::vector<uint8_t> window; // sized once as the payload proves larger, then refilled in place
    size_t pos;                  // window[pos, end): pulled bytes not yet decoded
    size_t end;
    bool ran_out;                // a field reached past the payload's end, or could not be held
    uint32_t unheld;             // when not 0: the bytes of a field that memory could not hold
    uint64_t unheld_at;          // and where that field starts
};

Payload open_payload(ChunkStream& in, uint32_t size);

// Declared payload bytes that no field has taken yet.
uint64_t left(const Payload& p);

// Asked before each variable-length record of a count: true when the
// payload still holds a byte of it and output can still be written;
// otherwise the record is missing, and the payload is marked run out.
bool another_record(Payload& p);

// Takes `n` bytes (1 to `max_record`) that are not yet in the window: reads
// them in, or marks the payload as run out and returns null.
const uint8_t* take_unbuffered_bytes(Payload& p, size_t n);

// The next `n` bytes (1 to `max_record`), valid until the next take; null
// once the payload has run out, and from then on for every later field. Once
// output has failed (output.failed, set by the writer), nothing a field holds
// could be shown: every field is missing from then on, so that every loop
// over records stops at its next step, as the walk stops at its next read
// (read_bytes).
inline const uint8_t* take_bytes(Payload& p, size_t n)
{
    if (p.ran_out || n > p.end - p.pos || output.failed)
        return take_unbuffered_bytes(p, n);
    const uint8_t* bytes = p.window.data() + p.pos;
    p.pos += n;
    return bytes;
}

template <class T>
bool take(Payload& p, T& value)
{
    const uint8_t* bytes = take_bytes(p, sizeof(T));
    if (!bytes)
        return false;
    value = load_le<T>(bytes);
    return true;
}

// The uv pairs and unk0 values of one vertex-map table, handed out entry by
// entry. Entry i needs the pair at 8 × i in the first array and the value at
// 4 × i in the second, which begins 8 × cnt bytes after the first: the two
// are read in runs from their own places, never held whole where the input
// can avoid it.
//   - A table whose arrays fit the payload's window is decoded in place.
//   - From a stream that can seek, each run is read from both places through
//     two bounded windows, and the stream then stands after the arrays.
//   - From a pipe, which cannot go back, the arrays are held whole, in blocks
//     taken as their bytes arrive (HeldBytes).
struct VMapEntry {
    float u;      // the pair's first value
    float v;      // its second
    int32_t unk0;
};

// Blocks of held bytes: each as large as a huge page, a multiple of 8, so
// that no pair and no value straddles two blocks.
constexpr unsigned held_block_bits = 21;

struct HeldBlockFree {
    void operator()(uint8_t* block) const;
};
using HeldBlock = std::unique_ptr<uint8_t[], HeldBlockFree>;

// As many blocks as the longest payload fills.
constexpr size_t max_held_blocks = size_t{1} << (32 - held_block_bits);

struct HeldBytes {
    std::unique_ptr<HeldBlock[]> blocks; // max_held_blocks, taken at the first table held; each
                                         // block taken as needed, kept for the next table of the chunk
    uint64_t size;                       // bytes held, from the first block on
};

struct TableArrays {
    Payload* p;
    enum class From { window, file, held } from;
    uint64_t entries;  // the table's cnt, or 0 for a cnt of 0 or less
    uint64_t done;     // entries before the current run
    const uint8_t* uv; // the current run's pairs and values
    const uint8_t* unk0;
    size_t run;        // entries in the current run
    size_t next;       // the run's next entry
    uint64_t first_pair; // where the pairs start in the file (From::file)
    bool cut;            // the file ended inside a run (From::file)
    std::vector<uint8_t> uv_window, unk0_window; // From::file
    HeldBytes held;                              // From::held
};

// Makes the arrays of a table of `entries` entries ready to hand out; false,
// with the payload run out, when the payload or the file ends inside them, or
// when memory cannot hold them, before any entry is handed out.
bool open_arrays(Payload& p, uint64_t entries, TableArrays& t);

// Reads the next run; false at the end of the table, when the file was cut
// short while the table was read, or once output has failed.
bool next_run(TableArrays& t);

// The next entry; false when there is none to print. Output that can no
// longer be written ends the table at once, since nothing it formats could
// be shown.
inline bool take_entry(TableArrays& t, VMapEntry& entry)
{
    if ((t.next == t.run || output.failed) && !next_run(t))
        return false;
    entry.u = load_le<float>(t.uv + 8 * t.next);
    entry.v = load_le<float>(t.uv + 8 * t.next + 4);
    entry.unk0 = load_le<int32_t>(t.unk0 + 4 * t.next);
    ++t.next;
    return true;
}

// Stands the payload right after the arrays, as if it had read them in
// order; a file cut short while they were read runs the payload out there.
void close_arrays(TableArrays& t);

// Goes past `n` bytes that are not decoded, without keeping them.
void pass(Payload& p, uint64_t n);

// Goes past the bytes that follow the last field a layout names, and tells
// how many really followed: true, with their number (0 or more) in
// `trailing`, when the fields were all there and the file holds every byte
// after them; false when the payload ran out before or among them.
bool pass_trailing_bytes(Payload& p, uint64_t& trailing);

// Prints `label`, then the zero-terminated string at the cursor as it streams
// in, then a line end, and moves past the string and its zero byte. A string
// whose zero byte is missing prints up to the payload's end and runs the
// payload out; a payload with not one byte left prints nothing at all.
void print_string_field(Payload& p, const char* label);

// Passes over what the case left of the payload, so that the stream stands
// right after it (or at the file's end).
void skip_to_payload_end(Payload& p);

// Says once, after the payload, that a field ran past its end or could not
// be held; nothing when every field the case took was there.
void report_short_payload(const Payload& p, int32_t id);

// Puts the stream back at the first payload byte; false if it cannot.
bool give_back(Payload& p);
