// One chunk's payload as a case of dump_chunk sees it: a cursor that hands
// out the payload's fields in order and cannot move past the payload's end,
// whatever its counts and strings say.
//
// Bytes come from the stream through a window of `window_size` bytes (one
// payload is open at a time, and its window is one block of static storage
// whose pages come as bytes are read into them), never beyond the payload's
// declared size: fixed-size fields and records are decoded inside the
// window, and a string is printed as it streams through it. So memory stays
// flat whatever a size, a count or a string's length declares. (A
// vertex-map table's arrays, which lie apart, have a reader of their own
// over this cursor: table_arrays.h.)
//
// The rules, worked through: a flags chunk (EOBJ_CHUNK_FLAGS, one int32_t)
// whose header says 4 bytes, in a file that ends 2 bytes into the payload.
//
//     Payload p = open_payload(in, 4);   // nothing read yet
//     int32_t flags;
//     if (payload_take(p, flags))        // 2 of 4 bytes arrive: false, and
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

#include "buffer_sizes.h"
#include "chunk_stream.h"
#include "little_endian.h"

#include <cstdint>

struct Payload {
    ChunkStream* in;
    uint64_t start;  // offset of the first payload byte
    uint32_t size;   // the declared payload size
    uint32_t pulled; // payload bytes taken from the stream so far
    uint8_t* window; // window[pos, end): pulled bytes not yet decoded
    size_t pos;
    size_t end;
    bool ran_out; // a field reached past the payload's end
};

Payload open_payload(ChunkStream& in, uint32_t size);

// Declared payload bytes that no field has taken yet.
uint64_t payload_left(const Payload& p);

// Asked before each variable-length record of a count: true when the
// payload still holds a byte of it; otherwise the record is missing, and the
// payload is marked run out.
bool another_record(Payload& p);

// Refills the window from the stream and takes `n` bytes (1 to `max_record`)
// from it: for a field that is not yet in the window. Null, with the payload
// run out, when the payload or the file ends first.
const uint8_t* refill_and_take(Payload& p, size_t n);

// The next `n` bytes (1 to `max_record`), valid until the next take; null
// once the payload has run out, and from then on for every later field.
inline const uint8_t* take_bytes(Payload& p, size_t n)
{
    if (p.ran_out || n > p.end - p.pos)
        return refill_and_take(p, n);
    const uint8_t* bytes = p.window + p.pos;
    p.pos += n;
    return bytes;
}

template <class T>
bool payload_take(Payload& p, T& value)
{
    const uint8_t* bytes = take_bytes(p, sizeof(T));
    if (!bytes)
        return false;
    value = load_le<T>(bytes);
    return true;
}

// Goes past `n` bytes that are not decoded, without keeping them.
void payload_pass(Payload& p, uint64_t n);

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

// Says once, after the payload, that a field ran past its end; nothing when
// every field the case took was there.
void report_short_payload(const Payload& p, int32_t id);

// Puts the stream back at the first payload byte; false if it cannot.
bool give_back(Payload& p);

// For a reader of fields whose parts lie apart (table_arrays.h), which
// takes a payload's bytes otherwise than in order.

// Pulled bytes not yet decoded.
size_t payload_buffered(const Payload& p);

// Makes at least `n` (at most `window_size`) undecoded bytes stand at
// window[pos], unless the payload or the file ends first; false then.
bool payload_fill(Payload& p, size_t n);

// Takes `n` bytes in order, from the window, then from the stream, into
// `out`; returns how many arrived.
size_t take_into(Payload& p, uint8_t* out, size_t n);

// Drops what the window holds and counts the payload as pulled up to
// `pulled`, where the stream has just been put.
void resume_at(Payload& p, uint64_t pulled);
