/*
 * Reads a payload through a window, which the stream fills in blocks. The bytes from pos to end
 * are read but not yet decoded, and pulled counts what has left the stream, so the stream can
 * stand ahead of the decoding. Once ran_out is set, nothing here clears it: takes fail and passes
 * go to the payload's end. All payloads share one window, so only one can be in use at a time.
 */
#include "payload_cursor.h"

#include "output.h"
#include "parser_names.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t window[window_size];

} // namespace

size_t payload_buffered(const Payload& p) { return p.end - p.pos; }

// The undecoded bytes move to the window's front and the rest of it fills
// from the stream, with no more than the payload still holds.
bool payload_fill(Payload& p, size_t n)
{
    if (payload_buffered(p) >= n)
        return true;
    if (p.pos != 0) {
        std::memmove(p.window, p.window + p.pos, payload_buffered(p));
        p.end -= p.pos;
        p.pos = 0;
    }
    while (p.end < n && p.pulled < p.size) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(p.size - p.pulled, window_size - p.end));
        const size_t got = read_bytes(*p.in, p.window + p.end, step);
        p.end += got;
        p.pulled += static_cast<uint32_t>(got);
        if (got < step)
            break; // the file ends inside the payload
    }
    return p.end >= n;
}

// Does not check the payload's size: the caller must ask for no more than payload_left. A smaller
// result means the file ended.
size_t take_into(Payload& p, uint8_t* out, size_t n)
{
    const size_t from_window = std::min(n, payload_buffered(p));
    std::memcpy(out, p.window + p.pos, from_window);
    p.pos += from_window;
    const size_t got = read_bytes(*p.in, out + from_window, n - from_window);
    p.pulled += static_cast<uint32_t>(got);
    return from_window + got;
}

// Drops the window's bytes but does not move the stream, which must stand at this count of payload
// bytes.
void resume_at(Payload& p, uint64_t pulled)
{
    p.pos = 0;
    p.end = 0;
    p.pulled = static_cast<uint32_t>(pulled);
}

Payload open_payload(ChunkStream& in, uint32_t size) { return Payload{&in, in.offset, size, 0, window, 0, 0, false}; }

// With a size of 100, 64 pulled and 24 of them undecoded, 36 + 24 = 60 are left.
uint64_t payload_left(const Payload& p) { return uint64_t{p.size} - p.pulled + payload_buffered(p); }

bool another_record(Payload& p)
{
    if (p.ran_out || payload_left(p) == 0) {
        p.ran_out = true;
        return false;
    }
    return true;
}

const uint8_t* refill_and_take(Payload& p, size_t n)
{
    // The max_record test keeps n within what the window can hold; with a full window and a larger
    // n, payload_fill would loop on reads of 0 bytes.
    if (p.ran_out || n > max_record || n > payload_left(p) || !payload_fill(p, n)) {
        p.ran_out = true;
        return nullptr;
    }
    const uint8_t* bytes = p.window + p.pos;
    p.pos += n;
    return bytes;
}

void payload_pass(Payload& p, uint64_t n)
{
    if (p.ran_out || n > payload_left(p)) {
        p.ran_out = true;
        n = payload_left(p);
    }
    const size_t from_window = static_cast<size_t>(std::min<uint64_t>(n, payload_buffered(p)));
    p.pos += from_window;
    const uint64_t from_stream = n - from_window;
    const uint64_t got = skip(*p.in, from_stream);
    p.pulled += static_cast<uint32_t>(got);
    if (got < from_stream)
        p.ran_out = true;
}

bool pass_trailing_bytes(Payload& p, uint64_t& trailing)
{
    if (p.ran_out)
        return false;
    trailing = payload_left(p);
    payload_pass(p, trailing);
    return !p.ran_out;
}

void print_string_field(Payload& p, const char* label)
{
    if (p.ran_out || !payload_fill(p, 1)) {
        p.ran_out = true; // not one byte of the string is there
        return;
    }
    print_fields(Text(label));
    while (true) {
        // Taken anew on every round, because payload_fill moves the window's contents. A string
        // longer than the window is printed piece by piece.
        const char* from = reinterpret_cast<const char*>(p.window + p.pos);
        const size_t available = payload_buffered(p);
        const void* zero = std::memchr(from, 0, available);
        const size_t run = zero ? static_cast<size_t>(static_cast<const char*>(zero) - from) : available;
        print_payload_text(from, run);
        p.pos += run;
        if (zero) {
            p.pos += 1;
            break;
        }
        if (!payload_fill(p, 1)) {
            p.ran_out = true; // the string is what there is up to the end
            break;
        }
    }
    end_line();
}

// Counts from pulled, not pos: the window's undecoded bytes have already left the stream.
void skip_to_payload_end(Payload& p) { skip(*p.in, p.size - p.pulled); }

void report_short_payload(const Payload& p, int32_t id)
{
    if (!p.ran_out)
        return;
    mark_line(LineKind::problem, p.in->offset);
    print_line(object_parser, " parser: payload of chunk 0x", hex(id, 4), " ends inside a field at offset 0x",
               hex(p.in->offset, 8), ".");
}

// Moves only the stream; the window and counters stay as they were, so the payload must not be
// decoded further after a success.
bool give_back(Payload& p) { return seek_to(*p.in, p.start); }
