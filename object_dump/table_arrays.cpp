#include "table_arrays.h"

#include "chunk_ids.h"
#include "output.h"
#include "parser_names.h"
#include "temporary_file.h"

#include <algorithm>
#include <cstdio>

namespace {

// A run's pairs and values. The pairs' window also carries a pipe's arrays
// on their way to the spool.
uint8_t uv_window[8 * table_run];
uint8_t unk0_window[4 * table_run];

// In place of the entries of a table that could not be kept: the dump lacks
// them, and the run says so by its status. `entries` is how many of them
// did not print: all of them, or those after the runs read back before the
// spool failed; their bytes lie in the payload, so the count fits.
void say_not_kept(TableArrays& t, uint64_t entries)
{
    t.p->in->incomplete = true;
    mark_line(LineKind::problem, t.arrays_at);
    print_line(object_parser, " parser: the ", static_cast<uint32_t>(12 * entries),
               " bytes of a table's arrays in chunk 0x", hex(uint32_t{EMESH_CHUNK_VMAPS_2}, 4), " at offset 0x",
               hex(t.arrays_at, 8), " could not be kept.");
}

// Copies the next `n` payload bytes, the arrays, to a new temporary file as
// they arrive. False when they are not all there (the payload has run out)
// or when the file cannot take them (they are passed over; the spool is
// closed).
bool spool_arrays(Payload& p, uint64_t n, TableArrays& t)
{
    // The copy can take long and prints nothing: a dead output ends the run
    // before it rather than after.
    write_lines_so_far();
    t.spool = open_temporary_file();
    uint64_t copied = 0;
    while (t.spool && copied < n) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(n - copied, sizeof uv_window));
        const size_t got = take_into(p, uv_window, want);
        copied += got;
        if (got < want) {
            p.ran_out = true; // the file ends inside the arrays
            t.spool.reset();
            return false;
        }
        if (std::fwrite(uv_window, 1, got, t.spool.get()) != got)
            t.spool.reset(); // no room left for them
    }
    if (t.spool && std::fflush(t.spool.get()) == 0) {
        t.spooled = stream_from_start(t.spool.get());
        return true;
    }
    t.spool.reset();
    payload_pass(p, n - copied);
    if (!p.ran_out)
        say_not_kept(t, t.entries);
    return false;
}

} // namespace

bool open_arrays(Payload& p, uint64_t entries, TableArrays& t)
{
    const uint64_t n = 12 * entries;
    t.p = &p;
    t.source = nullptr;
    t.spool.reset();
    t.entries = entries;
    t.done = 0;
    t.run = 0;
    t.next = 0;
    t.first_pair = 0;
    t.arrays_at = p.in->offset - payload_buffered(p);
    t.cut = false;
    if (p.ran_out || n > payload_left(p)) {
        p.ran_out = true;
        return false;
    }
    if (n <= window_size) {
        if (!payload_fill(p, static_cast<size_t>(n))) {
            p.ran_out = true;
            return false;
        }
        t.uv = p.window + p.pos;
        t.unk0 = t.uv + 8 * entries;
        t.run = static_cast<size_t>(entries);
        p.pos += static_cast<size_t>(n);
        return true;
    }
    if (!p.in->can_seek) {
        if (!spool_arrays(p, n, t))
            return false;
        t.source = &t.spooled;
        return true;
    }
    // The arrays are there if their last byte is. If it is not, they are
    // passed over in order, to the file's end, as a cut payload is.
    uint8_t last;
    if (read_at(*p.in, t.arrays_at + n - 1, &last, 1) != 1) {
        payload_pass(p, n);
        return false;
    }
    t.source = p.in;
    t.first_pair = t.arrays_at;
    return true;
}

bool next_run(TableArrays& t)
{
    t.done += t.run;
    t.run = 0;
    t.next = 0;
    if (t.done == t.entries || !t.source)
        return false;
    const size_t run = static_cast<size_t>(std::min<uint64_t>(t.entries - t.done, table_run));
    if (read_at(*t.source, t.first_pair + 8 * t.done, uv_window, 8 * run) != 8 * run ||
        read_at(*t.source, t.first_pair + 8 * t.entries + 4 * t.done, unk0_window, 4 * run) != 4 * run) {
        if (t.source == t.p->in)
            t.cut = true;
        else
            say_not_kept(t, t.entries - t.done);
        return false;
    }
    t.uv = uv_window;
    t.unk0 = unk0_window;
    t.run = run;
    if (t.source == t.p->in)
        mark_walk(t.first_pair + 12 * t.done);
    return true;
}

void close_arrays(TableArrays& t)
{
    Payload& p = *t.p;
    const ChunkStream* source = t.source;
    t.source = nullptr;
    t.spool.reset();
    if (source != p.in)
        return; // in the window, or in the spool: the payload has passed them
    const uint64_t after = t.first_pair + 12 * t.entries;
    if (!t.cut && seek_to(*p.in, after)) {
        resume_at(p, after - p.start);
        return;
    }
    // Cut short while it was read: the arrays are passed over in order from
    // their start, up to wherever the file now ends.
    seek_to(*p.in, t.first_pair);
    resume_at(p, t.first_pair - p.start);
    payload_pass(p, 12 * t.entries);
    p.ran_out = true;
}
