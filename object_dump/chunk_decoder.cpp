/*
 * Decodes one chunk payload at a time and prints its fields, choosing the layout by the chunk id.
 * Reading goes through a Payload, which keeps to the declared size and remembers when a field ran
 * out, so a case just stops and the problem line comes once, after the switch. Counts in the file
 * are only announcements: a loop ends at its count or at the first record that is not there. A
 * result of 0 leaves the payload to the caller, with the stream back at its first byte.
 */
#include "chunk_decoder.h"

#include "output.h"
#include "payload_cursor.h"
#include "payload_records.h"
#include "table_arrays.h"

namespace {

// The number of records a count announces; a count of 0 or less announces none.
uint64_t records(int32_t count) { return count > 0 ? static_cast<uint64_t>(count) : 0; }

// No field states the size of a vertex-map reference entry: it follows from
// the bytes after the count. 0 means no entry size fits. Exact arithmetic, so
// that no product wraps.
size_t vmref_entry_size(int32_t count, uint64_t rest)
{
    if (count < 0)
        return 0;
    const uint64_t c = static_cast<uint64_t>(count);
    // A count of 0 with nothing after it also ends here (0 == 0), and the entry loop then does not
    // run.
    if (rest == 9 * c)
        return 9;
    // Without entries, up to 16 stray bytes still count as a reduced 17-byte layout; 17 or more
    // are declined.
    if (rest == 17 * c || (c == 0 && rest <= 16))
        return 17;
    // The division rounds down, so 2 entries match 50 or 51 bytes. This must come before the next
    // test, which would take a single entry of 25 bytes for one of 17 with 8 bytes over.
    if (c != 0 && rest / c == 25)
        return 25;
    if (c != 0 && rest > 17 * c && rest - 17 * c <= 16)
        return 17; // entries of 17 bytes and less than one more
    return 0;
}

} // namespace

int dump_chunk(int32_t id, int32_t size, ChunkStream& in)
{
    // The size is unsigned from here on: -1 means 4294967295 bytes, not an empty payload.
    Payload p = open_payload(in, static_cast<uint32_t>(size));
    switch (static_cast<uint32_t>(id)) {
    case EOBJ_CHUNK_VERSION: {
        int16_t version;
        if (payload_take(p, version))
            print_line(" * 0x0900 EOBJ_CHUNK_VERSION = ", version);
        break;
    }
    case EOBJ_CHUNK_FLAGS: {
        int32_t flags;
        if (payload_take(p, flags))
            print_line(" * 0x0903 EOBJ_CHUNK_FLAGS = ", flags);
        break;
    }
    case EOBJ_CHUNK_SURFACES_2: {
        int32_t materials;
        if (!payload_take(p, materials))
            break;
        print_line(" + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: ", materials);
        // Without another_record, a count of two billion over a few bytes would print a heading
        // for every material announced.
        for (int32_t i = 0; i < materials && another_record(p); ++i) {
            print_line("material - ", i, " of ", materials);
            // The string fields need no check of their own: once the payload has run out,
            // print_string_field prints nothing, not even the label.
            print_string_field(p, "name: ");
            print_string_field(p, "engine_char: ");
            print_string_field(p, "compil_char: ");
            print_string_field(p, "game_char: ");
            print_string_field(p, "txt_path: ");
            print_string_field(p, "unk: ");
            uint32_t flags, unk0, unk1;
            if (payload_take(p, flags))
                print_line("flags: 0x", hex(flags, 8));
            if (payload_take(p, unk0))
                print_line("unk0: 0x", hex(unk0, 8));
            if (payload_take(p, unk1))
                print_line("unk1: 0x", hex(unk1, 8));
        }
        break;
    }
    case EOBJ_CHUNK_0911:
        print_line(" * 0x0911 EOBJ_CHUNK_0911");
        break;
    case EOBJ_CHUNK_USERDATA:
        print_line(" * 0x0912 EOBJ_CHUNK_USERDATA");
        print_string_field(p, "   ");
        break;
    case EOBJ_CHUNK_REVISION: {
        print_line(" + 0x0922 EOBJ_CHUNK_REVISION");
        print_string_field(p, "creator: ");
        uint32_t time;
        if (payload_take(p, time))
            print_line("time: 0x", hex(time, 8));
        payload_pass(p, 4); // not shown
        print_string_field(p, "last_creator: ");
        if (payload_take(p, time))
            print_line("time: 0x", hex(time, 8));
        break;
    }
    case EOBJ_CHUNK_LOD_REF: {
        int8_t lod_ref;
        if (payload_take(p, lod_ref))
            print_line(" * 0x0925 EOBJ_CHUNK_LOD_REF = ", lod_ref);
        break;
    }
    case EMESH_CHUNK_VERSION: {
        int16_t version;
        if (payload_take(p, version))
            print_line(" + 0x1000 EMESH_CHUNK_VERSION = ", version);
        break;
    }
    case EMESH_CHUNK_MESHNAME:
        print_string_field(p, " + 0x1001 EMESH_CHUNK_MESHNAME = ");
        break;
    case EMESH_CHUNK_FLAGS: {
        int8_t flags;
        if (payload_take(p, flags))
            print_line(" + 0x1002 EMESH_CHUNK_FLAGS = ", flags);
        break;
    }
    case EMESH_CHUNK_BBOX: {
        BoundingBox box;
        if (payload_take(p, box))
            print_line(" + 0x1004 EMESH_CHUNK_BBOX = (", box.first[0], ",", box.first[1], ",", box.first[2], "),(",
                       box.second[0], ",", box.second[1], ",", box.second[2], ")");
        break;
    }
    case EMESH_CHUNK_VERTS: {
        int32_t verts;
        if (!payload_take(p, verts))
            break;
        print_line(" + 0x1005 EMESH_CHUNK_VERTS: verts=", verts);
        // records() turns a negative count into 0 and widens it to 64 bits, so the product cannot
        // wrap. With verts=2 and 30 bytes after the count, 24 are passed here and the 6 left over
        // bring the line below. If the records themselves are cut short, pass_trailing_bytes
        // returns false and that line is not printed.
        payload_pass(p, 12 * records(verts)); // the vertex records are not decoded
        uint64_t trailing;
        if (pass_trailing_bytes(p, trailing) && trailing > 0)
            print_line("chunk is reduced !!!!!!!!");
        break;
    }
    case EMESH_CHUNK_FACES: {
        int32_t faces;
        if (!payload_take(p, faces))
            break;
        print_line(" + 0x1006 EMESH_CHUNK_FACES: faces=", faces);
        FaceRecord face;
        for (int32_t i = 0; i < faces && payload_take(p, face); ++i)
            print_line(int_5(i), " f ", face.corner[0].first, "/", face.corner[1].first, "/", face.corner[2].first,
                       " (", face.corner[0].second, "/", face.corner[1].second, "/", face.corner[2].second, ")");
        break;
    }
    case EMESH_CHUNK_VMREFS: {
        int32_t uvmaps;
        if (!payload_take(p, uvmaps))
            break;
        // Printed before the entry size is known, so a declined chunk shows its count as well.
        print_line(" + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=", uvmaps);
        // Must follow the take of the count, since the size is worked out from the bytes after it.
        // Those are the declared bytes, whether or not the file holds them.
        const size_t entry_size = vmref_entry_size(uvmaps, payload_left(p));
        if (entry_size == 0) {
            // Declined: the count goes back with the rest, for the walker to skip.
            if (give_back(p))
                return 0;
            break; // a stream that cannot go back passes over the payload here
        }
        VMRefEntry entry;
        for (int32_t i = 0; i < uvmaps && payload_take(p, entry, entry_size); ++i)
            print_line(int_5(i), " tmap ", entry.tmap, " ind ", entry.ind);
        // Only this layout reports leftovers: 2 entries in 40 bytes use 34, and the line says 6.
        // Bytes left over by another layout are passed after the switch without a word.
        if (entry_size == 17) {
            uint64_t reduced;
            if (pass_trailing_bytes(p, reduced) && reduced > 0)
                print_line("chunk sized=17 is reduced to ", static_cast<int32_t>(reduced));
        }
        break;
    }
    case EMESH_CHUNK_SFACE: {
        int16_t materials;
        if (!payload_take(p, materials))
            break;
        print_line(" + 0x1009 EMESH_CHUNK_SFACE: materials=", materials);
        for (int32_t i = 0; i < materials && another_record(p); ++i) {
            print_line("material - ", i, " of ", materials);
            print_string_field(p, "name: ");
            int32_t facets;
            // Inside the loop this break ends the materials, not the switch directly; either way
            // the code after the switch still runs.
            if (!payload_take(p, facets))
                break;
            print_line("facets: ", facets);
            int32_t face;
            for (int32_t j = 0; j < facets && payload_take(p, face); ++j)
                print_line("ind ", j, " face ", face);
        }
        break;
    }
    case EMESH_CHUNK_OPTIONS:
        print_line(" + 0x1010 EMESH_CHUNK_OPTIONS");
        break;
    case EMESH_CHUNK_VMAPS_2: {
        int32_t tables;
        if (!payload_take(p, tables))
            break;
        print_line(" + 0x1012 EMESH_CHUNK_VMAPS_2: tables=", tables);
        TableArrays arrays; // one table's at a time
        for (int32_t t = 0; t < tables && another_record(p); ++t) {
            VMapTableHeader header;
            if (!payload_take(p, header))
                break;
            print_line(" tmap ", header.tmap, " of ", tables, ", cnt = ", header.cnt, ", unk = ", header.unk);
            // The entry loop has no bound of its own: take_entry ends it, and i only numbers the
            // lines.
            if (open_arrays(p, records(header.cnt), arrays)) {
                VMapEntry entry;
                for (int32_t i = 0; take_entry(arrays, entry); ++i)
                    print_line(int_5(i), " uv ", entry.u, " ", entry.v, " unk0 ", entry.unk0);
                close_arrays(arrays);
            }
            // Passed even when the arrays did not open, so that the next header is looked for
            // behind this array. In the second table, a cnt of 3 passes 12 bytes.
            if (t > 0)
                payload_pass(p, 4 * records(header.cnt)); // every table after the first has a third array, not shown
        }
        break;
    }
    case EMESH_CHUNK_SG:
        // The number comes from the declared size alone, rounded down: 10 bytes give 2 elements.
        // Nothing is read.
        print_line(" + 0x1013 EMESH_CHUNK_SG: elements=", static_cast<int32_t>(p.size / 4));
        break;
    default:
        // Nothing has been read yet, so 0 can be returned without giving anything back.
        print_line(" + 0x", hex(id, 4), " EOBJ_CHUNK_??? = ", size);
        return 0;
    }
    // A case may stop anywhere in its payload, because this moves the stream to the end. It comes
    // before the report, which prints the stream's offset as the place where the payload ended.
    skip_to_payload_end(p);
    report_short_payload(p, id);
    return 1;
}
