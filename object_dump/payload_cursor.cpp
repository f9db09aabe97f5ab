#include "payload_cursor.h"

#include "chunk_decoder.h"

#include "output.h"

#include <algorithm>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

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

// Makes at least `n` (at most `window_size`) undecoded bytes stand in the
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
    return Payload{&in, in.offset, size, 0, {}, 0, 0, false, 0, 0};
}

uint64_t left(const Payload& p)
{
    return uint64_t{p.size} - p.pulled + buffered(p);
}

bool another_record(Payload& p)
{
    if (p.ran_out || left(p) == 0 || output.failed) {
        p.ran_out = true;
        return false;
    }
    return true;
}

const uint8_t* take_unbuffered_bytes(Payload& p, size_t n)
{
    if (p.ran_out || output.failed || n > max_record || n > left(p) || !fill(p, n)) {
        p.ran_out = true;
        return nullptr;
    }
    const uint8_t* bytes = p.window.data() + p.pos;
    p.pos += n;
    return bytes;
}

namespace {

constexpr size_t held_block = size_t{1} << held_block_bits;

// Entries read from each place at a time when the arrays lie in a file:
// 512 KiB of pairs and 256 KiB of values, so that a seek costs little beside
// the bytes it reads.
constexpr size_t file_run = size_t{1} << 16;

// Takes a block's address space, or null when there is none to be had; its
// pages come as the bytes arrive. Every block after a table's first is one
// huge page on Linux: a long table from a pipe then takes a few hundred page
// faults rather than tens of thousands, and a short one stays in small pages.
HeldBlock new_held_block(bool huge)
{
    HeldBlock block(static_cast<uint8_t*>(::operator new(held_block, std::align_val_t(held_block), std::nothrow)));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (huge && block)
        madvise(block.get(), held_block, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    return block;
}

// Takes the next `n` bytes whole into `held`, block by block as they are
// read; false, with the payload run out, when the payload or the file ends
// first, or when memory cannot hold them: the bytes are then passed over.
bool take_held(Payload& p, uint64_t n, HeldBytes& held)
{
    held.size = 0;
    if (!held.blocks)
        held.blocks.reset(new (std::nothrow) HeldBlock[max_held_blocks]);
    for (size_t b = 0; held.size < n; ++b) {
        if (held.blocks && !held.blocks[b])
            held.blocks[b] = new_held_block(b > 0);
        if (!held.blocks || !held.blocks[b]) {
            p.unheld = static_cast<uint32_t>(n);
            p.unheld_at = p.in->offset - buffered(p) - held.size;
            pass(p, n - held.size);
            p.ran_out = true;
            return false;
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(held_block, n - held.size));
        const size_t got = take_into(p, held.blocks[b].get(), want);
        held.size += got;
        if (got < want) {
            p.ran_out = true;
            return false;
        }
    }
    return true;
}

const uint8_t* held_at(const HeldBytes& held, uint64_t offset)
{
    return held.blocks[static_cast<size_t>(offset >> held_block_bits)].get() + (offset & (held_block - 1));
}

// Drops what the window holds and counts the payload as pulled up to
// `pulled`, where the stream has just been put.
void resume_at(Payload& p, uint64_t pulled)
{
    p.pos = 0;
    p.end = 0;
    p.pulled = static_cast<uint32_t>(pulled);
}

} // namespace

void HeldBlockFree::operator()(uint8_t* block) const
{
    ::operator delete(block, std::align_val_t(held_block));
}

bool open_arrays(Payload& p, uint64_t entries, TableArrays& t)
{
    const uint64_t n = 12 * entries;
    t.p = &p;
    t.entries = entries;
    t.done = 0;
    t.run = 0;
    t.next = 0;
    t.cut = false;
    if (p.ran_out || n > left(p)) {
        p.ran_out = true;
        return false;
    }
    if (n <= window_size) {
        if (!fill(p, static_cast<size_t>(n))) {
            p.ran_out = true;
            return false;
        }
        t.from = TableArrays::From::window;
        t.uv = p.window.data() + p.pos;
        t.unk0 = t.uv + 8 * entries;
        t.run = static_cast<size_t>(entries);
        p.pos += static_cast<size_t>(n);
        return true;
    }
    if (!p.in->can_seek) {
        t.from = TableArrays::From::held;
        return take_held(p, n, t.held);
    }
    // The arrays are there if their last byte is. If it is not, they are
    // passed over in order, to the file's end, as a cut payload is.
    t.from = TableArrays::From::file;
    t.first_pair = p.in->offset - buffered(p);
    // Either way the stream is put back where the walk goes on: here, or by
    // close_arrays after the table.
    uint8_t last;
    if (read_at(*p.in, t.first_pair + n - 1, &last, 1) == 1)
        return true;
    seek_to(*p.in, p.in->offset);
    pass(p, n);
    return false;
}

bool next_run(TableArrays& t)
{
    t.done += t.run;
    t.run = 0;
    t.next = 0;
    if (t.done == t.entries || t.from == TableArrays::From::window || output.failed)
        return false;
    const uint64_t left_entries = t.entries - t.done;
    if (t.from == TableArrays::From::held) {
        const uint64_t uv_at = 8 * t.done;
        const uint64_t unk0_at = 8 * t.entries + 4 * t.done;
        const uint64_t run = std::min({left_entries, uint64_t{(held_block - (uv_at & (held_block - 1))) / 8},
                                       uint64_t{(held_block - (unk0_at & (held_block - 1))) / 4}});
        t.uv = held_at(t.held, uv_at);
        t.unk0 = held_at(t.held, unk0_at);
        t.run = static_cast<size_t>(run);
        return true;
    }
    const size_t run = static_cast<size_t>(std::min<uint64_t>(left_entries, file_run));
    if (t.uv_window.empty()) {
        t.uv_window.resize(8 * file_run);
        t.unk0_window.resize(4 * file_run);
    }
    ChunkStream& in = *t.p->in;
    if (read_at(in, t.first_pair + 8 * t.done, t.uv_window.data(), 8 * run) != 8 * run ||
        read_at(in, t.first_pair + 8 * t.entries + 4 * t.done, t.unk0_window.data(), 4 * run) != 4 * run) {
        t.cut = !output.failed; // the file shrank while the table was read
        return false;
    }
    t.uv = t.uv_window.data();
    t.unk0 = t.unk0_window.data();
    t.run = run;
    return true;
}

void close_arrays(TableArrays& t)
{
    if (t.from != TableArrays::From::file)
        return;
    Payload& p = *t.p;
    const uint64_t after = t.first_pair + 12 * t.entries;
    if (!t.cut && seek_to(*p.in, after)) {
        resume_at(p, after - p.start);
        return;
    }
    // Cut short while it was read: the arrays are passed over in order from
    // their start, up to wherever the file now ends.
    seek_to(*p.in, t.first_pair);
    resume_at(p, t.first_pair - p.start);
    pass(p, 12 * t.entries);
    p.ran_out = true;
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

bool pass_trailing_bytes(Payload& p, uint64_t& trailing)
{
    if (p.ran_out)
        return false;
    trailing = left(p);
    pass(p, trailing);
    return !p.ran_out;
}

void print_string_field(Payload& p, const char* label)
{
    if (p.ran_out || output.failed || !fill(p, 1)) {
        p.ran_out = true; // not one byte of the string is there
        return;
    }
    print_fields(Text(label));
    while (true) {
        const char* from = reinterpret_cast<const char*>(p.window.data() + p.pos);
        const size_t available = buffered(p);
        const void* zero = std::memchr(from, 0, available);
        const size_t run = zero ? static_cast<size_t>(static_cast<const char*>(zero) - from) : available;
        print_payload_text(from, run);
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

void skip_to_payload_end(Payload& p)
{
    skip(*p.in, p.size - p.pulled);
}

void report_short_payload(const Payload& p, int32_t id)
{
    if (p.unheld != 0) {
        p.in->short_of_memory = true;
        print_line(object_parser, " parser: memory cannot hold the ", p.unheld, " bytes of a table's arrays in chunk 0x",
                   hex(id, 4), " at offset 0x", hex(p.unheld_at, 8), ".");
    } else if (p.ran_out) {
        print_line(object_parser, " parser: payload of chunk 0x", hex(id, 4), " ends inside a field at offset 0x",
                   hex(p.in->offset, 8), ".");
    }
}

bool give_back(Payload& p)
{
    return seek_to(*p.in, p.start);
}
