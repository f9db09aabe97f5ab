// object_dump on whole files: the wrapper, object-level chunks, the mesh list
// and its members, the object chunks' decoded lines, and where a damaged file
// makes the walk stop.
#include "dump_case.h"

#include <gtest/gtest.h>

namespace {

const DumpCase walk_cases[] = {
    {"empty_file", {}, "Full size is 0x00000000 (0)\n"},
    {"three_stray_bytes", raw({1, 2, 3}), "Full size is 0x00000000 (0)\n"},
    {"wrapper_header_only", wrapper(), "Full size is 0x00000008 (8)\n"},
    {"wrapper_id_and_two_bytes", raw({0x77, 0x77, 0, 0, 1, 2}), "Full size is 0x00000008 (8)\n"},
    {"consistent_file_with_wrapper",
     wrapper(chunk(EOBJ_CHUNK_VERSION, i16(-1)), mesh_list(member(0, chunk(0x1234, zeros(14))))),
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = -1\n"
     "Chunk #:0x00000910, size is 0x0000001E (30)\n"
     "--> SubChunk #:0x00000000, size is 0x00000016 (22)\n"
     "----> SubChunk #:0x00001234, size is 0x0000000E (14)\n"
     " + 0x1234 EOBJ_CHUNK_??? = 14\n"
     "Full size is 0x00000038 (56)\n"},
    {"no_wrapper_lacks_its_8_bytes",
     cat(chunk(EOBJ_CHUNK_VERSION, i16(1)), mesh_list(member(0, chunk(0x1234, zeros(14))))),
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = 1\n"
     "Chunk #:0x00000910, size is 0x0000001E (30)\n"
     "--> SubChunk #:0x00000000, size is 0x00000016 (22)\n"
     "----> SubChunk #:0x00001234, size is 0x0000000E (14)\n"
     " + 0x1234 EOBJ_CHUNK_??? = 14\n"
     "Full size is 0x00000030 (48)\n"},
    {"wrapper_size_is_never_read",
     cat(chunk_sized(EOBJ_CHUNK_WRAPPER, 1, chunk(EOBJ_CHUNK_VERSION, i16(1))), chunk(EOBJ_CHUNK_FLAGS, i32(2))),
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = 1\n"
     "Chunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = 2\n"
     "Full size is 0x0000001E (30)\n"},
    {"wrapper_later_is_stepped_into_in_place",
     cat(chunk(EOBJ_CHUNK_0911), u32(0x7777), u32(999), chunk(EOBJ_CHUNK_FLAGS, i32(5))),
     "Chunk #:0x00000911, size is 0x00000000 (0)\n"
     " * 0x0911 EOBJ_CHUNK_0911\n"
     "Chunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = 5\n"
     "Full size is 0x0000001C (28)\n"},
    {"unknown_ids_are_labelled_and_skipped",
     cat(chunk(7, zeros(3)), chunk(0x12345), chunk(0x1003, zeros(2)), chunk(0x80000000u),
         chunk(EOBJ_CHUNK_FLAGS, i32(1))),
     "Chunk #:0x00000007, size is 0x00000003 (3)\n"
     " + 0x0007 EOBJ_CHUNK_??? = 3\n"
     "Chunk #:0x00012345, size is 0x00000000 (0)\n"
     " + 0x12345 EOBJ_CHUNK_??? = 0\n"
     "Chunk #:0x00001003, size is 0x00000002 (2)\n"
     " + 0x1003 EOBJ_CHUNK_??? = 2\n"
     "Chunk #:0x80000000, size is 0x00000000 (0)\n"
     " + 0x80000000 EOBJ_CHUNK_??? = 0\n"
     "Chunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = 1\n"
     "Full size is 0x00000031 (49)\n"},
    {"last_unknown_payload_cut_short_counts_in_full",
     cat(chunk(EOBJ_CHUNK_0911), chunk_sized(0x1234, 0xFFFFFFFFu, zeros(4))),
     "Chunk #:0x00000911, size is 0x00000000 (0)\n"
     " * 0x0911 EOBJ_CHUNK_0911\n"
     "Chunk #:0x00001234, size is 0xFFFFFFFF (4294967295)\n"
     " + 0x1234 EOBJ_CHUNK_??? = -1\n"
     "Full size is 0x0000000F (15)\n"},
    {"walker_ids_inside_a_member_are_ordinary_chunks",
     mesh_list(member(0, chunk(EOBJ_CHUNK_MESH_LIST, zeros(3)), chunk(EOBJ_CHUNK_WRAPPER), chunk(EOBJ_CHUNK_FLAGS, i32(-7)))),
     "Chunk #:0x00000910, size is 0x00000027 (39)\n"
     "--> SubChunk #:0x00000000, size is 0x0000001F (31)\n"
     "----> SubChunk #:0x00000910, size is 0x00000003 (3)\n"
     " + 0x0910 EOBJ_CHUNK_??? = 3\n"
     "----> SubChunk #:0x00007777, size is 0x00000000 (0)\n"
     " + 0x7777 EOBJ_CHUNK_??? = 0\n"
     "----> SubChunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = -7\n"
     "Full size is 0x0000002F (47)\n"},
};

const DumpCase early_stop_cases[] = {
    {"file_ends_inside_a_chunk_header",
     cat(chunk(EOBJ_CHUNK_VERSION, i16(1)), u32(0x0903), raw({1, 2})),
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = 1\n"
     "OBJ parser: file ends inside the header of the chunk at offset 0x0000000A.\n"
     "Full size is 0x0000000A (10)\n"},
    {"file_ends_inside_the_mesh_list_size", cat(u32(0x0910), raw({1, 2})),
     "OBJ parser: file ends inside the header of the chunk at offset 0x00000000.\n"
     "Full size is 0x00000000 (0)\n"},
    // The declined list is put back at its first payload byte, then skipped
    // by the walker, which meets the file's end: the end counts, not the seek.
    {"file_ends_inside_a_declined_reference_list_that_ends_the_list",
     chunk_sized(EOBJ_CHUNK_MESH_LIST, 36, chunk_sized(0, 28, chunk_sized(EMESH_CHUNK_VMREFS, 20, i32(3), zeros(6)))),
     "Chunk #:0x00000910, size is 0x00000024 (36)\n"
     "--> SubChunk #:0x00000000, size is 0x0000001C (28)\n"
     "----> SubChunk #:0x00001008, size is 0x00000014 (20)\n"
     " + 0x1008 EMESH_CHUNK_VMREFS: uvmaps=3\n"
     "OBJ parser: file ends inside the mesh list at offset 0x00000022.\n"
     "Full size is 0x0000002C (44)\n"},
};

INSTANTIATE_TEST_SUITE_P(Walk, ObjectDump, testing::ValuesIn(walk_cases), row_name);
INSTANTIATE_TEST_SUITE_P(EarlyStop, ObjectDump, testing::ValuesIn(early_stop_cases), row_name);

} // namespace
