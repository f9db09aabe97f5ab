// The decoded lines of the mesh chunks, and what payloads that do not match
// their counts print. A known id is decoded the same wherever it stands, so
// most rows put the chunk at the top level.
#include "dump_case.h"
#include "in_process.h"
#include "object_walk.h"
#include "run_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// One entry of a reference list, in whichever size a row needs: a byte of 0xAA, tmap and ind, then
// filler of 0xBB up to `size` bytes. The fixed part is 1 + 4 + 4 = 9 bytes, so a size of 9 has no
// filler, 17 has 8 bytes of it and 25 has 16. Neither filler value is zero, so entries read at the
// wrong step print odd numbers and not a plausible 0.
Bytes vmref_entry(int size, int32_t tmap, int32_t ind)
{
    // `size` must be at least 9: below that the difference is negative, and the cast turns it into
    // a huge length.
    return cat(u8(0xAA), i32(tmap), i32(ind), Bytes(static_cast<size_t>(size - 9), 0xBB));
}

// What stands before the arrays of one table: 8 bytes of 0xCC, unk, tmap and cnt, 8 + 1 + 2 + 4 =
// 15 bytes. The arguments follow the payload's order, not that of the printed line, which gives
// tmap, cnt and then unk: vmap_header(-1, 5, 1) prints as "tmap 5 of 2, cnt = 1, unk = -1" in a
// chunk of 2 tables.
Bytes vmap_header(int8_t unk, int16_t tmap, int32_t cnt) { return cat(Bytes(8, 0xCC), i8(unk), i16(tmap), i32(cnt)); }

// clang-format off
const DumpCase geometry_cases[] = {
    decoded_row("mesh_version_widens_with_its_sign",
                {{chunk(EMESH_CHUNK_VERSION, raw({1, 0})),
                  " + 0x1000 EMESH_CHUNK_VERSION = 1\n"},
                 {chunk(EMESH_CHUNK_VERSION, raw({0xFF, 0xFF})),
                  " + 0x1000 EMESH_CHUNK_VERSION = -1\n"},
                 {chunk(EMESH_CHUNK_VERSION, raw({0, 0x80})),
                  " + 0x1000 EMESH_CHUNK_VERSION = -32768\n"}}),
    decoded_row("mesh_flags_widen_with_their_sign",
                {{chunk(EMESH_CHUNK_FLAGS, raw({3})),
                  " + 0x1002 EMESH_CHUNK_FLAGS = 3\n"},
                 {chunk(EMESH_CHUNK_FLAGS, raw({0x80})),
                  " + 0x1002 EMESH_CHUNK_FLAGS = -128\n"},
                 {chunk(EMESH_CHUNK_FLAGS, raw({0xFF})),
                  " + 0x1002 EMESH_CHUNK_FLAGS = -1\n"}}),
    decoded_row("names_end_at_their_first_zero_byte",
                {{chunk(EMESH_CHUNK_MESHNAME, str("abc")),
                  " + 0x1001 EMESH_CHUNK_MESHNAME = abc\n"},
                 {chunk(EMESH_CHUNK_MESHNAME, str("")),
                  " + 0x1001 EMESH_CHUNK_MESHNAME = \n"},
                 {chunk(EMESH_CHUNK_MESHNAME, str("ab"), str("cd")),
                  " + 0x1001 EMESH_CHUNK_MESHNAME = ab\n"}}),
    decoded_row("bounding_box_in_stored_order",
                {{chunk(EMESH_CHUNK_BBOX, f32(-1), f32(-2), f32(-3), f32(1), f32(2), f32(3.25f)),
                  " + 0x1004 EMESH_CHUNK_BBOX = (-1.000000,-2.000000,-3.000000),(1.000000,2.000000,3.250000)\n"}}),
    decoded_row("bounding_box_specials_print_as_glibc_prints_them",
                {{chunk(EMESH_CHUNK_BBOX, u32(0xFFC00000u), u32(0x7FC00000u), u32(0x7F800000u), u32(0xFF800000u),
                        u32(0x80000000u), f32(1e30f)),
                  " + 0x1004 EMESH_CHUNK_BBOX = (-nan,nan,inf),(-inf,-0.000000,"
                  "1000000015047466219876688855040.000000)\n"}}),
    decoded_row("vertex_lists_their_count_fills",
                {{chunk(EMESH_CHUNK_VERTS, i32(2), zeros(24)),
                  " + 0x1005 EMESH_CHUNK_VERTS: verts=2\n"},
                 {chunk(EMESH_CHUNK_VERTS, i32(0)),
                  " + 0x1005 EMESH_CHUNK_VERTS: verts=0\n"}}),
    decoded_row("vertex_lists_with_bytes_after_their_records_are_reduced",
                {{chunk(EMESH_CHUNK_VERTS, i32(2), zeros(28)),
                  " + 0x1005 EMESH_CHUNK_VERTS: verts=2\n"
                  "chunk is reduced !!!!!!!!\n"},
                 {chunk(EMESH_CHUNK_VERTS, i32(0), zeros(12)),
                  " + 0x1005 EMESH_CHUNK_VERTS: verts=0\n"
                  "chunk is reduced !!!!!!!!\n"}}),
    decoded_row("faces_print_first_values_then_second_values",
                {{chunk(EMESH_CHUNK_FACES, i32(0)),
                  " + 0x1006 EMESH_CHUNK_FACES: faces=0\n"},
                 {chunk(EMESH_CHUNK_FACES, i32(2), i32(0), i32(10), i32(1), i32(11), i32(2), i32(12),
               u32(0xFFFFFFFFu), i32(-2), i32(7), i32(8), i32(9), i32(2147483647)),
                  " + 0x1006 EMESH_CHUNK_FACES: faces=2\n"
                  "00000 f 0/1/2 (10/11/12)\n"
                  "00001 f -1/7/9 (-2/8/2147483647)\n"}}),
    {"mesh_chunks_inside_a_member",
     mesh_list(member(0, chunk(EMESH_CHUNK_MESHNAME, str("m")), chunk(EMESH_CHUNK_VERTS, i32(1), zeros(12)))),
     "Chunk #:0x00000910, size is 0x0000002A (42)\n"
     "--> SubChunk #:0x00000000, size is 0x00000022 (34)\n"
     "----> SubChunk #:0x00001001, size is 0x00000002 (2)\n"
     " + 0x1001 EMESH_CHUNK_MESHNAME = m\n"
     "----> SubChunk #:0x00001005, size is 0x00000010 (16)\n"
     " + 0x1005 EMESH_CHUNK_VERTS: verts=1\n"
     "Full size is 0x00000032 (50)\n"},
};

// Each row holds chunks with fewer or more bytes than their fields or count call for. What fits is
// printed before a shortage is reported: faces=3 with 24 + 5 bytes after the count prints one face
// of 24 bytes, then the message for the second. A fixed field that is cut prints no line of its
// own: 20 bytes of a 24-byte bounding box give the message alone. A name differs, since the
// letters that did come are printed even when no zero byte follows them.
const DumpCase bad_geometry_cases[] = {
    decoded_row("fixed_fields_shorter_or_longer_than_their_payload",
                {{chunk(EMESH_CHUNK_VERSION, raw({1})),
                  "OBJ parser: payload of chunk 0x1000 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_FLAGS),
                  "OBJ parser: payload of chunk 0x1002 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_BBOX, zeros(20)),
                  "OBJ parser: payload of chunk 0x1004 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_VERSION, raw({2, 0, 9})),
                  " + 0x1000 EMESH_CHUNK_VERSION = 2\n"},
                 {chunk(EMESH_CHUNK_BBOX, zeros(26)),
                  " + 0x1004 EMESH_CHUNK_BBOX = (0.000000,0.000000,0.000000),(0.000000,0.000000,0.000000)\n"}}),
    decoded_row("name_without_zero_byte_or_empty",
                {{chunk(EMESH_CHUNK_MESHNAME, text("abc")),
                  " + 0x1001 EMESH_CHUNK_MESHNAME = abc\n"
                  "OBJ parser: payload of chunk 0x1001 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_MESHNAME),
                  "OBJ parser: payload of chunk 0x1001 ends inside a field at offset {end}.\n"}}),
    decoded_row("vertex_payload_shorter_than_its_count",
                {{chunk(EMESH_CHUNK_VERTS, i32(5), zeros(12)),
                  " + 0x1005 EMESH_CHUNK_VERTS: verts=5\n"
                  "OBJ parser: payload of chunk 0x1005 ends inside a field at offset {end}.\n"}}),
    decoded_row("vertex_count_negative_counts_as_0",
                {{chunk(EMESH_CHUNK_VERTS, i32(-1)),
                  " + 0x1005 EMESH_CHUNK_VERTS: verts=-1\n"},
                 {chunk(EMESH_CHUNK_VERTS, i32(-1), zeros(4)),
                  " + 0x1005 EMESH_CHUNK_VERTS: verts=-1\n"
                  "chunk is reduced !!!!!!!!\n"}}),
    decoded_row("face_payload_not_the_size_of_its_count",
                {{chunk(EMESH_CHUNK_FACES, i32(1), zeros(24), raw({1, 2, 3})),
                  " + 0x1006 EMESH_CHUNK_FACES: faces=1\n"
                  "00000 f 0/0/0 (0/0/0)\n"},
                 {chunk(EMESH_CHUNK_FACES, i32(3), zeros(24), zeros(5)),
                  " + 0x1006 EMESH_CHUNK_FACES: faces=3\n"
                  "00000 f 0/0/0 (0/0/0)\n"
                  "OBJ parser: payload of chunk 0x1006 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_FACES, i32(-4), zeros(24)),
                  " + 0x1006 EMESH_CHUNK_FACES: faces=-4\n"},
                 {chunk(EMESH_CHUNK_FACES, i32(0x7FFFFFFF), zeros(12)),
                  " + 0x1006 EMESH_CHUNK_FACES: faces=2147483647\n"
                  "OBJ parser: payload of chunk 0x1006 ends inside a field at offset {end}.\n"}}),
};

// A reference list does not store its entry size; it follows from the bytes after the 4-byte
// count. 18 bytes for 2 entries make 9 each, and 77 bytes for 3 make 25 each, the 2 left over
// going unmentioned. 40 bytes for 2 fit neither size, so they are read as 2 * 17 with 6 over, and
// the "reduced" line says so. 25 goes before 17: a single entry in 25 bytes is not read as 17 with
// 8 over. When no size fits, the count line is all that is printed.
const DumpCase map_cases[] = {
    decoded_row("options_whatever_their_payload",
                {{chunk(EMESH_CHUNK_OPTIONS),
                  " + 0x1010 EMESH_CHUNK_OPTIONS\n"},
                 {chunk(EMESH_CHUNK_OPTIONS, zeros(7)),
                  " + 0x1010 EMESH_CHUNK_OPTIONS\n"}}),
    decoded_row("sg_elements_are_whole_4_byte_words",
                {{chunk(EMESH_CHUNK_SG, zeros(8)),
                  " + 0x1013 EMESH_CHUNK_SG: elements=2\n"},
                 {chunk(EMESH_CHUNK_SG, zeros(6)),
                  " + 0x1013 EMESH_CHUNK_SG: elements=1\n"},
                 {chunk(EMESH_CHUNK_SG),
                  " + 0x1013 EMESH_CHUNK_SG: elements=0\n"}}),
    decoded_row("vmref_entry_sizes",
                {{chunk(EMESH_CHUNK_VMREFS, i32(2), vmref_entry(9, 2, 7), vmref_entry(9, 3, 8)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=2\n"
                  "00000 tmap 2 ind 7\n"
                  "00001 tmap 3 ind 8\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(1), vmref_entry(17, 4, 9)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=1\n"
                  "00000 tmap 4 ind 9\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(0), zeros(6)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=0\n"
                  "chunk sized=17 is reduced to 6\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(3), vmref_entry(25, 1, -1), vmref_entry(25, 2, -2),
                        vmref_entry(25, 3, -3), zeros(2)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=3\n"
                  "00000 tmap 1 ind -1\n"
                  "00001 tmap 2 ind -2\n"
                  "00002 tmap 3 ind -3\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(2), vmref_entry(17, 5, 6), vmref_entry(17, 6, 7), zeros(6)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=2\n"
                  "00000 tmap 5 ind 6\n"
                  "00001 tmap 6 ind 7\n"
                  "chunk sized=17 is reduced to 6\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(1), vmref_entry(25, 8, 9)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=1\n"
                  "00000 tmap 8 ind 9\n"}}),
    decoded_row("vmrefs_that_fit_no_entry_size_are_declined",
                {{chunk(EMESH_CHUNK_VMREFS, i32(3), zeros(16)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=3\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(0), zeros(26)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=0\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(-1), zeros(9)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=-1\n"},
                 {chunk(EMESH_CHUNK_FLAGS, i8(5)),
                  " + 0x1002 EMESH_CHUNK_FLAGS = 5\n"}}),
    // 17-byte entries take 1 to 16 bytes more after them, and no more: the
    // 17th declines the payload, a count of 0 included. One byte more is said.
    decoded_row("vmref_entries_of_17_take_at_most_16_bytes_more",
                {{chunk(EMESH_CHUNK_VMREFS, i32(0), zeros(1)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=0\n"
                  "chunk sized=17 is reduced to 1\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(1), vmref_entry(17, 4, 9), zeros(1)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=1\n"
                  "00000 tmap 4 ind 9\n"
                  "chunk sized=17 is reduced to 1\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(1), vmref_entry(17, 4, 9), zeros(16)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=1\n"
                  "00000 tmap 4 ind 9\n"
                  "chunk sized=17 is reduced to 16\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(1), vmref_entry(17, 4, 9), zeros(17)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=1\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(0), zeros(16)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=0\n"
                  "chunk sized=17 is reduced to 16\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(0), zeros(17)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=0\n"}}),
    decoded_row("surface_faces_by_material",
                {{chunk(EMESH_CHUNK_SFACE, i16(2), str("wood"), i32(2), i32(4), i32(-5), str(""), i32(0), raw({1, 2})),
                  " + 0x1009 EMESH_CHUNK_SFACE: materials=2\n"
                  "material - 0 of 2\n"
                  "name: wood\n"
                  "facets: 2\n"
                  "ind 0 face 4\n"
                  "ind 1 face -5\n"
                  "material - 1 of 2\n"
                  "name: \n"
                  "facets: 0\n"},
                 {chunk(EMESH_CHUNK_SFACE, raw({0xFF, 0xFF}), zeros(3)),
                  " + 0x1009 EMESH_CHUNK_SFACE: materials=-1\n"}}),
    decoded_row("vmap_tables_third_array_after_the_first",
                {{chunk(EMESH_CHUNK_VMAPS_2, i32(2),
                        vmap_header(-1, 5, 1), f32(0.5f), f32(-0.25f), i32(-3),
                        vmap_header(7, -2, 1), f32(1), f32(2), i32(4), u32(0xDDDDDDDD)),
                  " + 0x1012 EMESH_CHUNK_VMAPS_2: tables=2\n"
                  " tmap 5 of 2, cnt = 1, unk = -1\n"
                  "00000 uv 0.500000 -0.250000 unk0 -3\n"
                  " tmap -2 of 2, cnt = 1, unk = 7\n"
                  "00000 uv 1.000000 2.000000 unk0 4\n"}}),
};

// Records are printed as they are read, not after a check of the whole payload. facets: 1000 with
// two faces behind it prints both and then the message. materials=32767 with one record prints
// that record, but no heading for the next, of whose name not even a byte is there. In the first
// row, 18 bytes after a count of 2 are exactly two entries of 9, so the zeros print as an ordinary
// entry, tmap 0 ind 0, with no message.
const DumpCase bad_map_cases[] = {
    decoded_row("vmrefs_shorter_than_their_count",
                {{chunk(EMESH_CHUNK_VMREFS, raw({1, 0})),
                  "OBJ parser: payload of chunk 0x1008 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_VMREFS, i32(2), vmref_entry(9, 1, 1), zeros(9)),
                  " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=2\n"
                  "00000 tmap 1 ind 1\n"
                  "00001 tmap 0 ind 0\n"}}),
    decoded_row("sface_shorter_than_its_count",
                {{chunk(EMESH_CHUNK_SFACE, raw({1})),
                  "OBJ parser: payload of chunk 0x1009 ends inside a field at offset {end}.\n"}}),
    decoded_row("sface_records_that_do_not_fit",
                {{chunk(EMESH_CHUNK_SFACE, i16(1), str("m"), i32(1000), i32(1), i32(2)),
                  " + 0x1009 EMESH_CHUNK_SFACE: materials=1\n"
                  "material - 0 of 1\n"
                  "name: m\n"
                  "facets: 1000\n"
                  "ind 0 face 1\n"
                  "ind 1 face 2\n"
                  "OBJ parser: payload of chunk 0x1009 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_SFACE, i16(3), text("runs")),
                  " + 0x1009 EMESH_CHUNK_SFACE: materials=3\n"
                  "material - 0 of 3\n"
                  "name: runs\n"
                  "OBJ parser: payload of chunk 0x1009 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_SFACE, i16(0x7FFF), str("a"), i32(0)),
                  " + 0x1009 EMESH_CHUNK_SFACE: materials=32767\n"
                  "material - 0 of 32767\n"
                  "name: a\n"
                  "facets: 0\n"
                  "OBJ parser: payload of chunk 0x1009 ends inside a field at offset {end}.\n"}}),
    decoded_row("vmap_tables_that_do_not_match_their_counts",
                {{chunk(EMESH_CHUNK_VMAPS_2, i32(1), vmap_header(0, 0, 0), zeros(5)),
                  " + 0x1012 EMESH_CHUNK_VMAPS_2: tables=1\n"
                  " tmap 0 of 1, cnt = 0, unk = 0\n"},
                 {chunk(EMESH_CHUNK_VMAPS_2, i32(2), vmap_header(0, 1, -6), vmap_header(0, 2, 0x7FFFFFFF), zeros(10)),
                  " + 0x1012 EMESH_CHUNK_VMAPS_2: tables=2\n"
                  " tmap 1 of 2, cnt = -6, unk = 0\n"
                  " tmap 2 of 2, cnt = 2147483647, unk = 0\n"
                  "OBJ parser: payload of chunk 0x1012 ends inside a field at offset {end}.\n"},
                 {chunk(EMESH_CHUNK_VMAPS_2, i32(0x7FFFFFFF), vmap_header(0, 3, 0)),
                  " + 0x1012 EMESH_CHUNK_VMAPS_2: tables=2147483647\n"
                  " tmap 3 of 2147483647, cnt = 0, unk = 0\n"
                  "OBJ parser: payload of chunk 0x1012 ends inside a field at offset {end}.\n"}}),
};

// The file ends inside the records or the bytes after them: what never
// arrived is a short payload, never a "reduced" one.
const DumpCase cut_by_file_end_cases[] = {
    {"vertex_records_cut",
     cat(chunk_sized(EOBJ_CHUNK_WRAPPER, 0x16), chunk_sized(EMESH_CHUNK_VERTS, 28, i32(2)), zeros(10)),
     "Chunk #:0x00001005, size is 0x0000001C (28)\n"
     " + 0x1005 EMESH_CHUNK_VERTS: verts=2\n"
     "OBJ parser: payload of chunk 0x1005 ends inside a field at offset 0x0000001E.\n"
     "Full size is 0x0000002C (44)\n"},
    {"bytes_after_the_vertex_records_cut",
     cat(chunk_sized(EMESH_CHUNK_VERTS, 16, i32(0)), zeros(4)),
     "Chunk #:0x00001005, size is 0x00000010 (16)\n"
     " + 0x1005 EMESH_CHUNK_VERTS: verts=0\n"
     "OBJ parser: payload of chunk 0x1005 ends inside a field at offset 0x00000010.\n"
     "Full size is 0x00000018 (24)\n"},
    {"only_vmref_entry_cut",
     cat(chunk_sized(EOBJ_CHUNK_WRAPPER, 0x11), chunk_sized(EMESH_CHUNK_VMREFS, 21, i32(1)), zeros(5)),
     "Chunk #:0x00001008, size is 0x00000015 (21)\n"
     " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=1\n"
     "OBJ parser: payload of chunk 0x1008 ends inside a field at offset 0x00000019.\n"
     "Full size is 0x00000025 (37)\n"},
    {"second_vmref_entry_cut",
     cat(chunk_sized(EMESH_CHUNK_VMREFS, 38, i32(2), vmref_entry(17, 4, 9), zeros(3))),
     "Chunk #:0x00001008, size is 0x00000026 (38)\n"
     " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=2\n"
     "00000 tmap 4 ind 9\n"
     "OBJ parser: payload of chunk 0x1008 ends inside a field at offset 0x00000020.\n"
     "Full size is 0x0000002E (46)\n"},
};

// A size of 2 GiB or more is a byte count like any other, never a negative one.
const DumpCase two_gib_size_cases[] = {
    {"vmref_entry_size_from_the_unsigned_size",
     chunk_sized(EMESH_CHUNK_VMREFS, 0x80000006u, i32(85899346), vmref_entry(25, 1, 2), vmref_entry(25, 3, 4),
                 zeros(10)),
     "Chunk #:0x00001008, size is 0x80000006 (2147483654)\n"
     " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=85899346\n"
     "00000 tmap 1 ind 2\n"
     "00001 tmap 3 ind 4\n"
     "OBJ parser: payload of chunk 0x1008 ends inside a field at offset 0x00000048.\n"
     "Full size is 0x8000000E (2147483662)\n"},
    {"sg_elements_from_the_unsigned_size",
     chunk_sized(EMESH_CHUNK_SG, 0xFFFFFFFCu, zeros(4)),
     "Chunk #:0x00001013, size is 0xFFFFFFFC (4294967292)\n"
     " + 0x1013 EMESH_CHUNK_SG: elements=1073741823\n"
     "Full size is 0x00000004 (4)\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(TwoGibSizes, ObjectDump, testing::ValuesIn(two_gib_size_cases), row_name);
// The message gives the offset where the bytes end, while the full size adds up what the headers
// claim. In vertex_records_cut the file has 8 + 8 + 4 + 10 = 30 bytes, offset 0x1E, but the total
// is 8 + 8 + 28 = 44. The wrapper prints no line of its own, yet its 8 bytes of header count in
// both numbers. In second_vmref_entry_cut the entry size still comes from the claimed 38 bytes,
// (38 - 4) / 2 = 17, so the first entry is read correctly before the second runs out.
INSTANTIATE_TEST_SUITE_P(CutByFileEnd, ObjectDump, testing::ValuesIn(cut_by_file_end_cases), row_name);
// A face is six 4-byte values, first and second values by turns: 0, 10, 1, 11, 2, 12 print as
// 0/1/2 (10/11/12). Flags are one signed byte and the version two, so 0x80 prints as -128 and the
// bytes 0, 0x80 as -32768. In the row inside a member, each chunk adds 8 bytes of header: the name
// takes 8 + 2 and the vertices 8 + 16, which makes 34 for the member, 42 for the list and 50 for
// the file.
INSTANTIATE_TEST_SUITE_P(Geometry, ObjectDump, testing::ValuesIn(geometry_cases), row_name);
// Bytes left over are not treated alike. After the vertices they print the "reduced" line; after
// faces, a version or a bounding box they pass in silence. A negative count is printed as stored
// but announces no records: verts=-1 with 4 bytes behind it is reduced like a count of 0, and
// faces=-4 with 24 bytes behind it prints its count and nothing more.
INSTANTIATE_TEST_SUITE_P(BadGeometry, ObjectDump, testing::ValuesIn(bad_geometry_cases), row_name);
// Elements are the payload size divided by 4 and rounded down, so 6 bytes give 1. A surface chunk
// has a 2-byte count, then for each material a name ending in a zero byte, a 4-byte count and that
// many 4-byte faces. The two bytes after its last material draw no message, and a count of -1
// prints the first line alone.
INSTANTIATE_TEST_SUITE_P(Maps, ObjectDump, testing::ValuesIn(map_cases), row_name);
// A table with a negative cnt has no records, so the next header starts right behind it: after cnt
// = -6 the second table is still read as tmap 2. That table claims 2147483647 records with 10
// bytes left and prints no uv line before the message, although 10 bytes would hold one pair of
// floats. Five bytes after the last table go unmentioned.
INSTANTIATE_TEST_SUITE_P(BadMaps, ObjectDump, testing::ValuesIn(bad_map_cases), row_name);

// Face numbers are padded to five digits until they need more.
TEST(MeshChunks, IndexPaddingEndsAtOneHundredThousand)
{
    // The smallest count whose last index needs six digits: indexes run from 0 to 100000, and
    // 99999 is the last that fills five.
    const int32_t faces = 100001;
    // The payload opens with the count, and the loop then adds 24 bytes for each face.
    Bytes payload = i32(faces);
    // The size is 4 + 100001 * 24 = 2400028 bytes. The first line is the program's own and belongs
    // here because the test runs object_dump itself, not only the walk.
    std::string expected = "OBJ parse [20100314]\n"
                           "Chunk #:0x00001006, size is 0x00249F1C (2400028)\n"
                           " + 0x1006 EMESH_CHUNK_FACES: faces=100001\n";
    // Input and expected text grow together from the same index, so they cannot fall out of step.
    for (int32_t i = 0; i < faces; ++i) {
        // The values alternate as the payload stores them, while the line below groups them. Face
        // 7 is stored as 7, -7, 7, -7, 7, -7 and printed as "00007 f 7/7/7 (-7/-7/-7)". Opposite
        // signs make a mix-up of first and second values visible for each face but 0.
        append(payload, i32(i), i32(-i), i32(i), i32(-i), i32(i), i32(-i));
        char line[64];
        // The 5 in %05d is a least width, so 100000 is printed whole. The longest line, that of
        // the last face, is 56 characters with its newline and fits the buffer with its closing
        // zero.
        std::snprintf(line, sizeof line, "%05d f %d/%d/%d (%d/%d/%d)\n", i, i, i, i, -i, -i, -i);
        expected += line;
    }
    // The payload's 2400028 bytes and the chunk's 8 bytes of header.
    expected += "Full size is 0x00249F24 (2400036)\n";
    DumpRun run = run_object_dump(chunk(EMESH_CHUNK_FACES, payload));
    // Compared without a diff of two 4 MB texts: the first difference is enough.
    auto differs = std::mismatch(expected.begin(), expected.end(), run.output.begin(), run.output.end());
    // The comparison covers the lengths too. If one text is only the beginning of the other, the
    // search stops where the shorter ends, and the byte named in the message is that length.
    EXPECT_TRUE(run.output == expected) << "first difference at byte " << (differs.first - expected.begin());
    EXPECT_EQ(run.status, 0);
}

// A declined reference list gives its count back by putting the file back at
// its first payload byte, for the walker to skip; from a pipe, which cannot
// go back, the case passes over the payload itself. The dump is the same.
TEST(MeshChunks, DeclinedReferenceListPrintsTheSameFromAPipe)
{
    // After the count, 16 bytes for 3 entries are too few even at 9 bytes each, which would take
    // 27, so the list is declined. The chunk behind it is there to show where the walk goes on:
    // its header starts at byte 8 + 8 + 8 + 20 = 44. If the 4 bytes of the count were not given
    // back before the payload's 20 are skipped, the walk would resume at 48, in the middle of that
    // header.
    const Bytes file =
        mesh_list(member(0, chunk(EMESH_CHUNK_VMREFS, i32(3), zeros(16)), chunk(EMESH_CHUNK_SG, zeros(4))));
    // The SubChunk line for 0x1013 and its elements=1 can come out only if the walk resumed at the
    // right byte. The sizes are 8 + 20 and 8 + 4, so 40 for the member, 48 for the list and 56 for
    // the file.
    const std::string expected = "Chunk #:0x00000910, size is 0x00000030 (48)\n"
                                 "--> SubChunk #:0x00000000, size is 0x00000028 (40)\n"
                                 "----> SubChunk #:0x00001008, size is 0x00000014 (20)\n"
                                 " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=3\n"
                                 "----> SubChunk #:0x00001013, size is 0x00000004 (4)\n"
                                 " + 0x1013 EMESH_CHUNK_SG: elements=1\n"
                                 "Full size is 0x00000038 (56)\n";
    // The walk alone prints no opening line; that is why `expected` leaves it out and the checks
    // on the program put it in front.
    EXPECT_EQ(walk_in_process(walk_object_file, file), expected);
    EXPECT_EQ(walk_in_process(walk_object_file, file, false), expected);
    // The same bytes through the program itself, to tie its output to that of the walk run inside
    // the test.
    EXPECT_EQ(run_object_dump(file).output, "OBJ parse [20100314]\n" + expected);
    // The checks above have already run by here, so only the one on standard input is left out.
    if (testing_windows_programs())
        return; // no /dev/stdin there
    RunOptions from_pipe;
    // `path` needs a name of its own: from_pipe keeps only a pointer to its characters, which must
    // stay valid until the program has run. Calling c_str() on the returned string directly would
    // leave that pointer dangling.
    const std::string path = write_temp_file("declined.object", file);
    from_pipe.stdin_from = path.c_str();
    // The program still gets a path to open, as it does for any file, but that path is its own
    // standard input. The expected text is the one used for the file on its own, so a difference
    // can come only from how the bytes are reached.
    EXPECT_EQ(run_program(object_dump_program(), {"/dev/stdin"}, from_pipe).output,
              "OBJ parse [20100314]\n" + expected);
}

} // namespace
