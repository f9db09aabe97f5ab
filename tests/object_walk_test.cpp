// What only object_dump's walk does: it steps into the wrapper wherever it
// meets it, labels every id it does not know, and skips a reference list the
// decoder declines. The walk both programs share: top_level_walk_test.cpp.
#include "dump_case.h"

#include <gtest/gtest.h>

namespace {

const DumpCase walk_cases[] = {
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
};

const DumpCase early_stop_cases[] = {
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
