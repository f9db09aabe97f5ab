// The decoded lines of the object-level chunks, and what a payload that does
// not hold its fields prints.
#include "dump_case.h"

#include <gtest/gtest.h>

namespace {

Bytes material(const std::string& name, uint32_t flags)
{
    return cat(str(name), str("default"), str("def_shaders\\def_vertex"), str("default"),
               str("tex\\" + name), str(""), u32(flags), u32(0x11), u32(0xFFFFFFFFu));
}

// Longer than two of the writer's blocks, with a line feed in the middle.
const std::string long_user_data = std::string(70000, 'u') + "\n" + std::string(70000, 'v');

const DumpCase object_chunk_cases[] = {
    {"long_user_data_prints_whole_with_its_line_feed",
     chunk(EOBJ_CHUNK_USERDATA, str(long_user_data)),
     "Chunk #:0x00000912, size is 0x000222E2 (140002)\n"
     " * 0x0912 EOBJ_CHUNK_USERDATA\n"
     "   " + long_user_data + "\n"
     "Full size is 0x000222EA (140010)\n"},
    {"fixed_width_numbers_widen_with_their_sign",
     cat(chunk(EOBJ_CHUNK_VERSION, raw({1, 0})), chunk(EOBJ_CHUNK_VERSION, raw({0xFF, 0xFF})), chunk(EOBJ_CHUNK_FLAGS, raw({0xFF, 0xFF, 0xFF, 0xFF})),
         chunk(EOBJ_CHUNK_FLAGS, raw({0, 0, 0, 0x80})), chunk(EOBJ_CHUNK_LOD_REF, raw({5})), chunk(EOBJ_CHUNK_LOD_REF, raw({0x80}))),
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = 1\n"
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = -1\n"
     "Chunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = -1\n"
     "Chunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = -2147483648\n"
     "Chunk #:0x00000925, size is 0x00000001 (1)\n"
     " * 0x0925 EOBJ_CHUNK_LOD_REF = 5\n"
     "Chunk #:0x00000925, size is 0x00000001 (1)\n"
     " * 0x0925 EOBJ_CHUNK_LOD_REF = -128\n"
     "Full size is 0x0000003E (62)\n"},
    {"surfaces_two_materials_and_trailing_bytes",
     chunk(EOBJ_CHUNK_SURFACES_2, i32(2), material("wood", 1), material("", 0x80000000u), raw({9, 9, 9})),
     "Chunk #:0x00000907, size is 0x00000083 (131)\n"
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
     "unk1: 0xFFFFFFFF\n"
     "Full size is 0x0000008B (139)\n"},
    {"surfaces_count_0_or_negative_prints_only_the_count",
     cat(chunk(EOBJ_CHUNK_SURFACES_2, i32(0), zeros(5)), chunk(EOBJ_CHUNK_SURFACES_2, i32(-3), zeros(2)), chunk(EOBJ_CHUNK_0911)),
     "Chunk #:0x00000907, size is 0x00000009 (9)\n"
     " + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: 0\n"
     "Chunk #:0x00000907, size is 0x00000006 (6)\n"
     " + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: -3\n"
     "Chunk #:0x00000911, size is 0x00000000 (0)\n"
     " * 0x0911 EOBJ_CHUNK_0911\n"
     "Full size is 0x00000027 (39)\n"},
    {"userdata_shows_the_text_before_its_zero_byte",
     cat(chunk(EOBJ_CHUNK_USERDATA, str("made by hand"), text("hidden")), chunk(EOBJ_CHUNK_USERDATA, raw({0}))),
     "Chunk #:0x00000912, size is 0x00000013 (19)\n"
     " * 0x0912 EOBJ_CHUNK_USERDATA\n"
     "   made by hand\n"
     "Chunk #:0x00000912, size is 0x00000001 (1)\n"
     " * 0x0912 EOBJ_CHUNK_USERDATA\n"
     "   \n"
     "Full size is 0x00000024 (36)\n"},
    {"revision_skips_four_bytes_between_the_creators",
     chunk(EOBJ_CHUNK_REVISION, str("alice"), u32(0x11223344), u32(0xDEADBEEF), str("bob"), u32(0x55667788), raw({7})),
     "Chunk #:0x00000922, size is 0x00000017 (23)\n"
     " + 0x0922 EOBJ_CHUNK_REVISION\n"
     "creator: alice\n"
     "time: 0x11223344\n"
     "last_creator: bob\n"
     "time: 0x55667788\n"
     "Full size is 0x0000001F (31)\n"},
    {"chunk_0911_prints_one_line_whatever_it_holds",
     cat(chunk(EOBJ_CHUNK_0911, zeros(40)), chunk(EOBJ_CHUNK_FLAGS, i32(3))),
     "Chunk #:0x00000911, size is 0x00000028 (40)\n"
     " * 0x0911 EOBJ_CHUNK_0911\n"
     "Chunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = 3\n"
     "Full size is 0x0000003C (60)\n"},
};

// Payloads that do not hold what their layout names: the fields that fit are
// printed, one line says where the payload ran out, and the walk goes on right
// after the payload.
const DumpCase short_payload_cases[] = {
    {"fixed_width_payloads_shorter_or_longer",
     cat(chunk(EOBJ_CHUNK_VERSION, raw({5})), chunk(EOBJ_CHUNK_FLAGS), chunk(EOBJ_CHUNK_LOD_REF, raw({4, 1, 2}))),
     "Chunk #:0x00000900, size is 0x00000001 (1)\n"
     "OBJ parser: payload of chunk 0x0900 ends inside a field at offset 0x00000009.\n"
     "Chunk #:0x00000903, size is 0x00000000 (0)\n"
     "OBJ parser: payload of chunk 0x0903 ends inside a field at offset 0x00000011.\n"
     "Chunk #:0x00000925, size is 0x00000003 (3)\n"
     " * 0x0925 EOBJ_CHUNK_LOD_REF = 4\n"
     "Full size is 0x0000001C (28)\n"},
    {"string_without_zero_byte_prints_to_the_payload_end",
     cat(chunk(EOBJ_CHUNK_USERDATA, text("no end")), chunk(EOBJ_CHUNK_USERDATA), chunk(EOBJ_CHUNK_FLAGS, i32(1))),
     "Chunk #:0x00000912, size is 0x00000006 (6)\n"
     " * 0x0912 EOBJ_CHUNK_USERDATA\n"
     "   no end\n"
     "OBJ parser: payload of chunk 0x0912 ends inside a field at offset 0x0000000E.\n"
     "Chunk #:0x00000912, size is 0x00000000 (0)\n"
     " * 0x0912 EOBJ_CHUNK_USERDATA\n"
     "OBJ parser: payload of chunk 0x0912 ends inside a field at offset 0x00000016.\n"
     "Chunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = 1\n"
     "Full size is 0x00000022 (34)\n"},
    {"surfaces_count_beyond_the_records",
     cat(chunk(EOBJ_CHUNK_SURFACES_2, i32(0x7FFFFFFF), material("a", 2), str("b"), str("x")), chunk(EOBJ_CHUNK_SURFACES_2, raw({1, 0}))),
     "Chunk #:0x00000907, size is 0x00000044 (68)\n"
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
     "OBJ parser: payload of chunk 0x0907 ends inside a field at offset 0x0000004C.\n"
     "Chunk #:0x00000907, size is 0x00000002 (2)\n"
     "OBJ parser: payload of chunk 0x0907 ends inside a field at offset 0x00000056.\n"
     "Full size is 0x00000056 (86)\n"},
    {"revision_fields_beyond_the_payload",
     chunk(EOBJ_CHUNK_REVISION, str("carol"), u32(0x01020304), raw({0, 0})),
     "Chunk #:0x00000922, size is 0x0000000C (12)\n"
     " + 0x0922 EOBJ_CHUNK_REVISION\n"
     "creator: carol\n"
     "time: 0x01020304\n"
     "OBJ parser: payload of chunk 0x0922 ends inside a field at offset 0x00000014.\n"
     "Full size is 0x00000014 (20)\n"},
    {"declared_size_far_beyond_the_file",
     chunk_sized(EOBJ_CHUNK_USERDATA, 0xFFFFFFFFu, text("cut")),
     "Chunk #:0x00000912, size is 0xFFFFFFFF (4294967295)\n"
     " * 0x0912 EOBJ_CHUNK_USERDATA\n"
     "   cut\n"
     "OBJ parser: payload of chunk 0x0912 ends inside a field at offset 0x0000000B.\n"
     "Full size is 0x00000007 (7)\n"},
};

INSTANTIATE_TEST_SUITE_P(Decoded, ObjectDump, testing::ValuesIn(object_chunk_cases), row_name);

INSTANTIATE_TEST_SUITE_P(ShortPayload, ObjectDump, testing::ValuesIn(short_payload_cases), row_name);

} // namespace
