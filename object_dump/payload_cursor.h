// One chunk's payload as a case of dump_chunk sees it: a cursor that hands
// out the payload's fields in order and cannot move past the payload's end,
// whatever its counts and strings say.
//
// Bytes come from the stream through a window of at most `window_size`
// bytes, never beyond the payload's declared size: fixed-size fields and
// records are decoded inside the window, and a string is printed as it
// streams through it. The one field held whole is the pair of arrays of a
// vertex-map table (HeldBytes), and then only the bytes the file really
// delivers. So memory stays flat whatever a size, a count or a string's
// length declares.
#pragma once

#include "chunk_stream.h"
#include "little_endian.h"

#include <cstdint>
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
    bool ran_out;                // a field reached past the payload's end
};

Payload open_payload(ChunkStream& in, uint32_t size);

// Declared payload bytes that no field has taken yet.
uint64_t left(const Payload& p);

// True while the payload holds another byte; at the end, marks the payload as
// run out. A loop over a count asks this before each variable-length record.
bool more(Payload& p);

// Takes `n` bytes (at most `max_record`) that are not yet in the window:
// reads them in, or marks the payload as run out and returns null.
const uint8_t* take_unbuffered_bytes(Payload& p, size_t n);

// The next `n` bytes (at most `max_record`), valid until the next take; null
// once the payload has run out, and from then on for every later field.
inline const uint8_t* take_bytes(Payload& p, size_t n)
{
    if (p.ran_out || n == 0 || n > p.end - p.pos)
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

// Bytes that a layout needs whole before it can print any of them, held in
// blocks of 1 MiB taken one at a time as the file delivers their bytes:
// memory follows what really arrived, less than a block ahead of it, and is
// neither doubled nor copied as it grows. Blocks are kept for the next field
// of the same case, which reuses them.
struct HeldBytes {
    std::vector<std::vector<uint8_t>> blocks;
    uint64_t size;
};

// A block's size: a multiple of 4, so that a 4-byte number at a multiple of
// 4 never straddles two blocks.
constexpr unsigned held_block_bits = 20;

// Takes the next `n` bytes whole into `held`; false, with the payload run
// out, when the payload or the file ends first.
bool take_held(Payload& p, uint64_t n, HeldBytes& held);

// The 4 bytes at `offset`, a multiple of 4 below `held.size`.
inline const uint8_t* held_word(const HeldBytes& held, uint64_t offset)
{
    const uint64_t mask = (uint64_t{1} << held_block_bits) - 1;
    return held.blocks[static_cast<size_t>(offset >> held_block_bits)].data() + (offset & mask);
}

// Goes past `n` bytes that are not decoded, without keeping them.
void pass(Payload& p, uint64_t n);

// Goes past the bytes that follow the last field a layout names. Returns how
// many there were, or 0 when the payload ran out before them or the file ends
// among them: only bytes that really follow the fields count.
uint64_t pass_rest(Payload& p);

// Prints `label`, then the zero-terminated string at the cursor as it streams
// in, then a line end, and moves past the string and its zero byte. A string
// whose zero byte is missing prints up to the payload's end and runs the
// payload out; a payload with not one byte left prints nothing at all.
void print_string_field(Payload& p, const char* label);

// Passes over what the case left of the payload, so that the stream stands
// right after it, and says so once when a field ran past the payload's end.
void finish_payload(Payload& p, int32_t id);

// Puts the stream back at the first payload byte; false if it cannot.
bool give_back(Payload& p);
