// model_dump on whole files: top-level chunks, the child list and its
// members, headers only, and where a damaged file makes the walk stop.
#include "dump_case.h"

namespace {

// Each row holds a test name, the input bytes and the exact text expected. A header takes 8 bytes,
// id then size, and the size leaves the header out: in the 48-byte file the 14-byte payload makes
// a member of 8 + 14 = 22 and a list of 8 + 22 = 30, so the total is 10 + 8 + 30 = 48. A payload
// cut short still counts as declared, 8 + 100 = 108.
const DumpCase walk_cases[] = {
    {"empty_file", {}, "Full size is 0x00000000 (0)\n"},
    {"three_stray_bytes", raw({9, 0, 0}), "Full size is 0x00000000 (0)\n"},
    {"consistent_file_of_48_bytes",
     cat(chunk(1, raw({1, 2})), child_list(member(0, chunk(5, zeros(14))))),
     "Chunk #:0x00000001, size is 0x00000002 (2)\n"
     "Chunk #:0x00000009, size is 0x0000001E (30)\n"
     "--> SubChunk #:0x00000000, size is 0x00000016 (22)\n"
     "----> SubChunk #:0x00000005, size is 0x0000000E (14)\n"
     "Full size is 0x00000030 (48)\n"},
    {"object_wrapper_id_is_an_ordinary_chunk",
     cat(chunk(EOBJ_CHUNK_WRAPPER, chunk(2, zeros(4))), chunk(0)),
     "Chunk #:0x00007777, size is 0x0000000C (12)\n"
     "Chunk #:0x00000000, size is 0x00000000 (0)\n"
     "Full size is 0x0000001C (28)\n"},
    {"last_payload_cut_short_counts_in_full", chunk_sized(3, 100, zeros(10)),
     "Chunk #:0x00000003, size is 0x00000064 (100)\n"
     "Full size is 0x0000006C (108)\n"},
    {"child_list_id_inside_a_member_is_an_ordinary_chunk",
     child_list(member(0, child_list(member(0, chunk(1))), chunk(2))),
     "Chunk #:0x00000009, size is 0x00000028 (40)\n"
     "--> SubChunk #:0x00000000, size is 0x00000020 (32)\n"
     "----> SubChunk #:0x00000009, size is 0x00000010 (16)\n"
     "----> SubChunk #:0x00000002, size is 0x00000000 (0)\n"
     "Full size is 0x00000030 (48)\n"},
};

// The second header has 5 of its 8 bytes, the whole id and one byte of the size, so the total
// stays at 8, the offset where that header starts.
const DumpCase early_stop_cases[] = {
    {"file_ends_inside_a_chunk_header", cat(chunk(1), u32(2), raw({1})),
     "Chunk #:0x00000001, size is 0x00000000 (0)\n"
     "OGF parser: file ends inside the header of the chunk at offset 0x00000008.\n"
     "Full size is 0x00000008 (8)\n"},
};

INSTANTIATE_TEST_SUITE_P(Walk, ModelDump, testing::ValuesIn(walk_cases), row_name);
// A prefix of its own keeps these tests apart from the Walk ones, since both instantiate the
// ModelDump suite.
INSTANTIATE_TEST_SUITE_P(EarlyStop, ModelDump, testing::ValuesIn(early_stop_cases), row_name);

} // namespace
