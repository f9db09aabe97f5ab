#include "payload_cursor.h"

#include "output.h"

#include <algorithm>
#include <cstring>

namespace {

// Most payloads are small, so a payload's first read is; once a payload has
// proved larger, reads take whole blocks.
constexpr size_t first_block = 1 << 9;
constexpr size_t block_size = 1 << 16;

size_t buffered(const Payload& p)
{
    return p.buffer.size() - p.pos;
}

// Makes at least `n` undecoded bytes stand in the buffer, unless the payload
// or the file ends first. Reads in blocks that double with what has arrived,
// so memory follows the bytes delivered and not the sizes declared.
bool fill(Payload& p, size_t n)
{
    if (buffered(p) >= n)
        return true;
    p.buffer.erase(p.buffer.begin(), p.buffer.begin() + static_cast<std::ptrdiff_t>(p.pos));
    p.pos = 0;
    while (p.buffer.size() < n && p.pulled < p.size) {
        size_t have = p.buffer.size();
        size_t block = p.pulled == 0 ? first_block : block_size;
        size_t step = std::min<uint64_t>(p.size - p.pulled, std::max(block, have));
        p.buffer.resize(have + step);
        size_t got = read_bytes(*p.in, p.buffer.data() + have, step);
        p.buffer.resize(have + got);
        p.pulled += static_cast<uint32_t>(got);
        if (got < step)
            break; // the file ends inside the payload
    }
    return p.buffer.size() >= n;
}

} // namespace

Payload open_payload(ChunkStream& in, uint32_t size)
{
    return Payload{&in, in.offset, size, 0, {}, 0, false};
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

const uint8_t* take_unbuffered_bytes(Payload& p, uint64_t n)
{
    if (p.ran_out || n > left(p) || !fill(p, static_cast<size_t>(n))) {
        p.ran_out = true;
        return nullptr;
    }
    static const uint8_t nothing = 0; // an empty field still counts as taken
    const uint8_t* bytes = n == 0 ? &nothing : p.buffer.data() + p.pos;
    p.pos += static_cast<size_t>(n);
    return bytes;
}

void pass(Payload& p, uint64_t n)
{
    if (p.ran_out || n > left(p)) {
        p.ran_out = true;
        n = left(p);
    }
    size_t from_buffer = static_cast<size_t>(std::min<uint64_t>(n, buffered(p)));
    p.pos += from_buffer;
    uint64_t from_stream = n - from_buffer;
    uint64_t got = skip(*p.in, from_stream);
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

size_t print_string_field(Payload& p, const char* label)
{
    const void* zero = nullptr;
    size_t scanned = 0;
    while (!p.ran_out && !zero && fill(p, scanned + 1)) {
        zero = std::memchr(p.buffer.data() + p.pos + scanned, 0, buffered(p) - scanned);
        scanned = buffered(p);
    }
    if (!zero && scanned == 0) {
        p.ran_out = true; // not one byte of the string is there
        return 0;
    }
    // A string whose zero byte is missing is what there is up to the end.
    const uint8_t* from = p.buffer.data() + p.pos;
    size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - from) : scanned;
    print_fields(label);
    print_bytes(reinterpret_cast<const char*>(from), length);
    end_line();
    size_t moved = zero ? length + 1 : length;
    p.pos += moved;
    p.ran_out = !zero;
    return moved;
}

void finish_payload(Payload& p, int32_t id)
{
    skip(*p.in, p.size - p.pulled);
    if (p.ran_out)
        print_line("OBJ parser: payload of chunk 0x", hex(static_cast<uint32_t>(id), 4),
                   " ends inside a field at offset 0x", hex(p.in->offset, 8), ".");
}

bool give_back(Payload& p)
{
    return seek_back(*p.in, p.start);
}
