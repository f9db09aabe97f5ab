// The decoded lines of the object-level chunks, and what a payload that does
// not hold its fields prints.
#include "dump_case.h"

#include <gtest/gtest.h>

namespace {

// Builds one record of an EOBJ_CHUNK_SURFACES_2 payload: six zero-terminated strings, then three
// 4-byte numbers. The record does not store its own length, so a reader has to get through all
// nine fields to reach the next one. material("wood", 1) takes 5 + 8 + 23 + 8 + 9 + 1 = 54 bytes
// of strings plus 12 of numbers, 66 in all; an empty name gives 58. The rows put the i32 record
// count in front themselves, so it can disagree with the records: one row claims 2147483647 and
// holds one full record and two strings of the next.
Bytes material(const std::string& name, uint32_t flags)
{
    // The fields stand in the order in which the expected text prints them, from name to unk1, so
    // a change here needs the same change in the surfaces rows of both tables. The path is built
    // from the name and differs between records: "wood" gives tex\wood, an empty name just tex\.
    // The empty sixth string still takes its zero byte; without it the first bytes of the flags
    // would be read as text. The flags the rows pass differ from 0x11 and 0xFFFFFFFF, so numbers
    // read in the wrong order show up in the output.
    return cat(str(name), str("default"), str("def_shaders\\def_vertex"), str("default"), str("tex\\" + name), str(""),
               u32(flags), u32(0x11), u32(0xFFFFFFFFu));
}

// Longer than two of the writer's blocks, with a line feed in the middle.
const std::string long_user_data = std::string(70000, 'u') + "\n" + std::string(70000, 'v');

// clang-format off
const DumpCase object_chunk_cases[] = {
    decoded_row("long_user_data_prints_whole_with_its_line_feed",
                {{chunk(EOBJ_CHUNK_USERDATA, str(long_user_data)),
                  " * 0x0912 EOBJ_CHUNK_USERDATA\n"
                  "   " + long_user_data + "\n"}}),
    decoded_row("fixed_width_numbers_widen_with_their_sign",
                {{chunk(EOBJ_CHUNK_VERSION, raw({1, 0})),
                  " * 0x0900 EOBJ_CHUNK_VERSION = 1\n"},
                 {chunk(EOBJ_CHUNK_VERSION, raw({0xFF, 0xFF})),
                  " * 0x0900 EOBJ_CHUNK_VERSION = -1\n"},
                 {chunk(EOBJ_CHUNK_FLAGS, raw({0xFF, 0xFF, 0xFF, 0xFF})),
                  " * 0x0903 EOBJ_CHUNK_FLAGS = -1\n"},
                 {chunk(EOBJ_CHUNK_FLAGS, raw({0, 0, 0, 0x80})),
                  " * 0x0903 EOBJ_CHUNK_FLAGS = -2147483648\n"},
                 {chunk(EOBJ_CHUNK_LOD_REF, raw({5})),
                  " * 0x0925 EOBJ_CHUNK_LOD_REF = 5\n"},
                 {chunk(EOBJ_CHUNK_LOD_REF, raw({0x80})),
                  " * 0x0925 EOBJ_CHUNK_LOD_REF = -128\n"}}),
    decoded_row("surfaces_two_materials_and_trailing_bytes",
                {{chunk(EOBJ_CHUNK_SURFACES_2, i32(2), material("wood", 1), material("", 0x80000000u), raw({9, 9, 9})),
                  " + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: 2\n"
                  "material - 0 of 2\n"
                  "name: wood\n"
                  "engine_char: default\n"
                  "compil_char: def_shaders\\def_vertex\n"
                  "game_char: default\n"
                  "txt_path: tex\\wood\n"
                  "unk: \n"
                  "flags: 0x00000001\n"
                  "unk0: 0x00000011\n"
                  "unk1: 0xFFFFFFFF\n"
                  "material - 1 of 2\n"
                  "name: \n"
                  "engine_char: default\n"
                  "compil_char: def_shaders\\def_vertex\n"
                  "game_char: default\n"
                  "txt_path: tex\\\n"
                  "unk: \n"
                  "flags: 0x80000000\n"
                  "unk0: 0x00000011\n"
                  "unk1: 0xFFFFFFFF\n"}}),
    decoded_row("surfaces_count_0_or_negative_prints_only_the_count",
                {{chunk(EOBJ_CHUNK_SURFACES_2, i32(0), zeros(5)),
                  " + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: 0\n"},
                 {chunk(EOBJ_CHUNK_SURFACES_2, i32(-3), zeros(2)),
                  " + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: -3\n"},
                 {chunk(EOBJ_CHUNK_0911),
                  " * 0x0911 EOBJ_CHUNK_0911\n"}}),
    decoded_row("userdata_shows_the_text_before_its_zero_byte",
                {{chunk(EOBJ_CHUNK_USERDATA, str("made by hand"), text("hidden")),
                  " * 0x0912 EOBJ_CHUNK_USERDATA\n"
                  "   made by hand\n"},
                 {chunk(EOBJ_CHUNK_USERDATA, raw({0})),
                  " * 0x0912 EOBJ_CHUNK_USERDATA\n"
                  "   \n"}}),
    decoded_row("revision_skips_four_bytes_between_the_creators",
                {{chunk(EOBJ_CHUNK_REVISION, str("alice"), u32(0x11223344), u32(0xDEADBEEF), str("bob"),
                        u32(0x55667788), raw({7})),
                  " + 0x0922 EOBJ_CHUNK_REVISION\n"
                  "creator: alice\n"
                  "time: 0x11223344\n"
                  "last_creator: bob\n"
                  "time: 0x55667788\n"}}),
    decoded_row("chunk_0911_prints_one_line_whatever_it_holds",
                {{chunk(EOBJ_CHUNK_0911, zeros(40)),
                  " * 0x0911 EOBJ_CHUNK_0911\n"},
                 {chunk(EOBJ_CHUNK_FLAGS, i32(3)),
                  " * 0x0903 EOBJ_CHUNK_FLAGS = 3\n"}}),
};

// Payloads that do not hold what their layout names: the fields that fit are
// printed, one line says where the payload ran out, and the walk goes on right
// after the payload.
const DumpCase short_payload_cases[] = {
    decoded_row("fixed_width_payloads_shorter_or_longer",
                {{chunk(EOBJ_CHUNK_VERSION, raw({5})),
                  "OBJ parser: payload of chunk 0x0900 ends inside a field at offset {end}.\n"},
                 {chunk(EOBJ_CHUNK_FLAGS),
                  "OBJ parser: payload of chunk 0x0903 ends inside a field at offset {end}.\n"},
                 {chunk(EOBJ_CHUNK_LOD_REF, raw({4, 1, 2})),
                  " * 0x0925 EOBJ_CHUNK_LOD_REF = 4\n"}}),
    decoded_row("string_without_zero_byte_prints_to_the_payload_end",
                {{chunk(EOBJ_CHUNK_USERDATA, text("no end")),
                  " * 0x0912 EOBJ_CHUNK_USERDATA\n"
                  "   no end\n"
                  "OBJ parser: payload of chunk 0x0912 ends inside a field at offset {end}.\n"},
                 {chunk(EOBJ_CHUNK_USERDATA),
                  " * 0x0912 EOBJ_CHUNK_USERDATA\n"
                  "OBJ parser: payload of chunk 0x0912 ends inside a field at offset {end}.\n"},
                 {chunk(EOBJ_CHUNK_FLAGS, i32(1)),
                  " * 0x0903 EOBJ_CHUNK_FLAGS = 1\n"}}),
    decoded_row("surfaces_count_beyond_the_records",
                {{chunk(EOBJ_CHUNK_SURFACES_2, i32(0x7FFFFFFF), material("a", 2), str("b"), str("x")),
                  " + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: 2147483647\n"
                  "material - 0 of 2147483647\n"
                  "name: a\n"
                  "engine_char: default\n"
                  "compil_char: def_shaders\\def_vertex\n"
                  "game_char: default\n"
                  "txt_path: tex\\a\n"
                  "unk: \n"
                  "flags: 0x00000002\n"
                  "unk0: 0x00000011\n"
                  "unk1: 0xFFFFFFFF\n"
                  "material - 1 of 2147483647\n"
                  "name: b\n"
                  "engine_char: x\n"
                  "OBJ parser: payload of chunk 0x0907 ends inside a field at offset {end}.\n"},
                 {chunk(EOBJ_CHUNK_SURFACES_2, raw({1, 0})),
                  "OBJ parser: payload of chunk 0x0907 ends inside a field at offset {end}.\n"}}),
    decoded_row("revision_fields_beyond_the_payload",
                {{chunk(EOBJ_CHUNK_REVISION, str("carol"), u32(0x01020304), raw({0, 0})),
                  " + 0x0922 EOBJ_CHUNK_REVISION\n"
                  "creator: carol\n"
                  "time: 0x01020304\n"
                  "OBJ parser: payload of chunk 0x0922 ends inside a field at offset {end}.\n"}}),
    {"declared_size_far_beyond_the_file",
     chunk_sized(EOBJ_CHUNK_USERDATA, 0xFFFFFFFFu, text("cut")),
     "Chunk #:0x00000912, size is 0xFFFFFFFF (4294967295)\n"
     " * 0x0912 EOBJ_CHUNK_USERDATA\n"
     "   cut\n"
     "OBJ parser: payload of chunk 0x0912 ends inside a field at offset 0x0000000B.\n"
     "Full size is 0x00000007 (7)\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Decoded, ObjectDump, testing::ValuesIn(object_chunk_cases), row_name);

// The last row does without decoded_row, so it spells out the chunk line, the offset and the total
// itself. Its string runs out at the end of the file, 8 header bytes + 3 of text = 0x0000000B,
// while the total adds the declared size in 32 bits, where 8 + 0xFFFFFFFF wraps round to 7. In the
// other rows {end} stands for the offset at which that chunk's payload ends. Spare bytes after the
// last field bring no message, as the 3-byte LOD_REF shows, but the four bytes REVISION skips must
// be present: with two of them the decoding ends there.
INSTANTIATE_TEST_SUITE_P(ShortPayload, ObjectDump, testing::ValuesIn(short_payload_cases), row_name);

} // namespace
