// One chunk's payload as a case of dump_chunk sees it: a cursor that hands
// out the payload's fields in order and cannot move past the payload's end,
// whatever its counts and strings say.
//
// Bytes come from the stream in blocks as the fields ask for them, never
// beyond the payload's declared size, and the buffer grows only as the file
// really delivers bytes: a declared size or count never makes it allocate.
#pragma once

#include "chunk_stream.h"
#include "little_endian.h"

#include <cstdint>
#include <vector>

struct Payload {
    ChunkStream* in;
    uint64_t start;              // offset of the first payload byte
    uint32_t size;               // the declared payload size
    uint32_t pulled;             // payload bytes taken from the stream so far
    std::vector<uint8_t> buffer; // pulled bytes; those from `pos` on are not yet decoded
    size_t pos;
    bool ran_out;                // a field reached past the payload's end
};

Payload open_payload(ChunkStream& in, uint32_t size);

// Declared payload bytes that no field has taken yet.
uint64_t left(const Payload& p);

// True while the payload holds another byte; at the end, marks the payload as
// run out. A loop over a count asks this before each variable-length record.
bool more(Payload& p);

// Takes `n` bytes that are not yet in the buffer: reads them in, or marks
// the payload as run out and returns null.
const uint8_t* take_unbuffered_bytes(Payload& p, uint64_t n);

// The next `n` bytes, valid until the next take; null once the payload has
// run out, and from then on for every later field.
inline const uint8_t* take_bytes(Payload& p, uint64_t n)
{
    if (p.ran_out || n == 0 || n > p.buffer.size() - p.pos)
        return take_unbuffered_bytes(p, n);
    const uint8_t* bytes = p.buffer.data() + p.pos;
    p.pos += static_cast<size_t>(n);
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

// Goes past `n` bytes that are not decoded, without keeping them.
void pass(Payload& p, uint64_t n);

// Goes past the bytes that follow the last field a layout names. Returns how
// many there were, or 0 when the payload ran out before them or the file ends
// among them: only bytes that really follow the fields count.
uint64_t pass_rest(Payload& p);

// Prints `label`, then the zero-terminated string at the cursor, then a line
// end, and moves past the string and its zero byte. A string whose zero byte
// is missing prints up to the payload's end. Returns the bytes moved past.
size_t print_string_field(Payload& p, const char* label);

// Passes over what the case left of the payload, so that the stream stands
// right after it, and says so once when a field ran past the payload's end.
void finish_payload(Payload& p, int32_t id);

// Puts the stream back at the first payload byte; false if it cannot.
bool give_back(Payload& p);
