#include "payload_cursor.h"

#include "output.h"

#include <algorithm>
#include <cstring>

namespace {

// Most payloads are small, so a payload's first read is; once a payload has
// proved larger, the window takes whole blocks.
constexpr size_t first_block = 1 << 9;
constexpr size_t window_size = 1 << 16;
static_assert(max_record <= first_block, "a record fits the first read");

size_t buffered(const Payload& p)
{
    return p.end - p.pos;
}

// Makes at least `n` (at most `max_record`) undecoded bytes stand in the
// window, unless the payload or the file ends first. The undecoded bytes move
// to the window's front and the rest of it fills from the stream. The window
// grows at most twice per payload, to what the payload can still fill and
// never past `window_size`; a refill writes only the bytes that arrive.
bool fill(Payload& p, size_t n)
{
    if (buffered(p) >= n)
        return true;
    if (p.pos != 0) {
        std::memmove(p.window.data(), p.window.data() + p.pos, buffered(p));
        p.end -= p.pos;
        p.pos = 0;
    }
    while (p.end < n && p.pulled < p.size) {
        const uint64_t unread = p.size - p.pulled;
        const size_t wanted = static_cast<size_t>(
            std::min<uint64_t>(p.pulled == 0 ? first_block : window_size, p.end + unread));
        if (p.window.size() < wanted)
            p.window.resize(wanted);
        const size_t step = static_cast<size_t>(std::min<uint64_t>(unread, p.window.size() - p.end));
        const size_t got = read_bytes(*p.in, p.window.data() + p.end, step);
        p.end += got;
        p.pulled += static_cast<uint32_t>(got);
        if (got < step)
            break; // the file ends inside the payload
    }
    return p.end >= n;
}

// Takes `n` bytes from the window, then from the stream, into `out`; returns
// how many arrived.
size_t take_into(Payload& p, uint8_t* out, size_t n)
{
    const size_t from_window = std::min(n, buffered(p));
    std::memcpy(out, p.window.data() + p.pos, from_window);
    p.pos += from_window;
    const size_t got = read_bytes(*p.in, out + from_window, n - from_window);
    p.pulled += static_cast<uint32_t>(got);
    return from_window + got;
}

} // namespace

Payload open_payload(ChunkStream& in, uint32_t size)
{
    return Payload{&in, in.offset, size, 0, {}, 0, 0, false};
}

uint64_t left(const Payload& p)
{
    return uint64_t{p.size} - p.pulled + buffered(p);
}

bool more(Payload& p)
{
    if (p.ran_out || left(p) == 0) {
        p.ran_out = true;
        return false;
    }
    return true;
}

const uint8_t* take_unbuffered_bytes(Payload& p, size_t n)
{
    if (p.ran_out || n > max_record || n > left(p) || !fill(p, n)) {
        p.ran_out = true;
        return nullptr;
    }
    static const uint8_t nothing = 0; // an empty field still counts as taken
    const uint8_t* bytes = n == 0 ? &nothing : p.window.data() + p.pos;
    p.pos += n;
    return bytes;
}

bool take_held(Payload& p, uint64_t n, HeldBytes& held)
{
    held.size = 0;
    if (p.ran_out || n > left(p)) {
        p.ran_out = true;
        return false;
    }
    const uint64_t block = uint64_t{1} << held_block_bits;
    for (size_t b = 0; held.size < n; ++b) {
        if (b == held.blocks.size())
            held.blocks.emplace_back();
        std::vector<uint8_t>& bytes = held.blocks[b];
        const size_t want = static_cast<size_t>(std::min(block, n - held.size));
        bytes.resize(want);
        const size_t got = take_into(p, bytes.data(), want);
        if (got < want) {
            bytes.resize(got);
            p.ran_out = true;
            return false;
        }
        held.size += want;
    }
    return true;
}

void pass(Payload& p, uint64_t n)
{
    if (p.ran_out || n > left(p)) {
        p.ran_out = true;
        n = left(p);
    }
    const size_t from_window = static_cast<size_t>(std::min<uint64_t>(n, buffered(p)));
    p.pos += from_window;
    const uint64_t from_stream = n - from_window;
    const uint64_t got = skip(*p.in, from_stream);
    p.pulled += static_cast<uint32_t>(got);
    if (got < from_stream)
        p.ran_out = true;
}

uint64_t pass_rest(Payload& p)
{
    if (p.ran_out)
        return 0;
    const uint64_t rest = left(p);
    pass(p, rest);
    return p.ran_out ? 0 : rest;
}

void print_string_field(Payload& p, const char* label)
{
    if (p.ran_out || !fill(p, 1)) {
        p.ran_out = true; // not one byte of the string is there
        return;
    }
    print_fields(Text(label));
    while (true) {
        const char* from = reinterpret_cast<const char*>(p.window.data() + p.pos);
        const size_t available = buffered(p);
        const void* zero = std::memchr(from, 0, available);
        const size_t run = zero ? static_cast<size_t>(static_cast<const char*>(zero) - from) : available;
        print_bytes(from, run);
        p.pos += run;
        if (zero) {
            p.pos += 1;
            break;
        }
        if (!fill(p, 1)) {
            p.ran_out = true; // the string is what there is up to the end
            break;
        }
    }
    end_line();
}

void finish_payload(Payload& p, int32_t id)
{
    skip(*p.in, p.size - p.pulled);
    if (p.ran_out)
        print_line("OBJ parser: payload of chunk 0x", hex(id, 4),
                   " ends inside a field at offset 0x", hex(p.in->offset, 8), ".");
}

bool give_back(Payload& p)
{
    return seek_back(*p.in, p.start);
}
