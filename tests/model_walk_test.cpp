// model_dump on whole files: top-level chunks, the child list and its
// members, headers only, and where a damaged file makes the walk stop.
#include "dump_case.h"

namespace {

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
    {"members_0_1_2_are_all_walked",
     child_list(member(0, chunk(1)), member(1, chunk(2)), member(2, chunk(3))),
     "Chunk #:0x00000009, size is 0x00000030 (48)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000001, size is 0x00000000 (0)\n"
     "--> SubChunk #:0x00000001, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000002, size is 0x00000000 (0)\n"
     "--> SubChunk #:0x00000002, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000003, size is 0x00000000 (0)\n"
     "Full size is 0x00000038 (56)\n"},
    {"members_1_2_are_skipped", child_list(member(1, chunk(1)), member(2, chunk(2))),
     "Chunk #:0x00000009, size is 0x00000020 (32)\n"
     "--> SubChunk #:0x00000001, size is 0x00000008 (8)\n"
     "--> SubChunk #:0x00000002, size is 0x00000008 (8)\n"
     "Full size is 0x00000028 (40)\n"},
    {"members_0_2_1_skip_the_2",
     child_list(member(0, chunk(1)), member(2, chunk(2)), member(1, chunk(3))),
     "Chunk #:0x00000009, size is 0x00000030 (48)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000001, size is 0x00000000 (0)\n"
     "--> SubChunk #:0x00000002, size is 0x00000008 (8)\n"
     "--> SubChunk #:0x00000001, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000003, size is 0x00000000 (0)\n"
     "Full size is 0x00000038 (56)\n"},
    {"second_list_continues_the_numbering",
     cat(child_list(member(0, chunk(1)), member(1, chunk(2))), child_list(member(0, chunk(3)), member(1, chunk(4)))),
     "Chunk #:0x00000009, size is 0x00000020 (32)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000001, size is 0x00000000 (0)\n"
     "--> SubChunk #:0x00000001, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000002, size is 0x00000000 (0)\n"
     "Chunk #:0x00000009, size is 0x00000020 (32)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "--> SubChunk #:0x00000001, size is 0x00000008 (8)\n"
     "Full size is 0x00000050 (80)\n"},
    {"child_list_id_inside_a_member_is_an_ordinary_chunk",
     child_list(member(0, child_list(member(0, chunk(1))), chunk(2))),
     "Chunk #:0x00000009, size is 0x00000028 (40)\n"
     "--> SubChunk #:0x00000000, size is 0x00000020 (32)\n"
     "----> SubChunk #:0x00000009, size is 0x00000010 (16)\n"
     "----> SubChunk #:0x00000002, size is 0x00000000 (0)\n"
     "Full size is 0x00000030 (48)\n"},
    {"empty_list_and_empty_member_hold_nothing",
     cat(child_list(), child_list(member(0), member(1, chunk(1)))),
     "Chunk #:0x00000009, size is 0x00000000 (0)\n"
     "Chunk #:0x00000009, size is 0x00000018 (24)\n"
     "--> SubChunk #:0x00000000, size is 0x00000000 (0)\n"
     "--> SubChunk #:0x00000001, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000001, size is 0x00000000 (0)\n"
     "Full size is 0x00000028 (40)\n"},
};

const DumpCase early_stop_cases[] = {
    {"file_ends_inside_a_chunk_header", cat(chunk(1), u32(2), raw({1})),
     "Chunk #:0x00000001, size is 0x00000000 (0)\n"
     "OGF parser: file ends inside the header of the chunk at offset 0x00000008.\n"
     "Full size is 0x00000008 (8)\n"},
    {"file_ends_inside_the_child_list", chunk_sized(9, 40, member(0, chunk(1, zeros(2)))),
     "Chunk #:0x00000009, size is 0x00000028 (40)\n"
     "--> SubChunk #:0x00000000, size is 0x0000000A (10)\n"
     "----> SubChunk #:0x00000001, size is 0x00000002 (2)\n"
     "OGF parser: file ends inside the child list at offset 0x0000001A.\n"
     "Full size is 0x00000030 (48)\n"},
    {"file_ends_inside_a_walked_member", chunk_sized(9, 30, chunk_sized(0, 22, chunk(1, zeros(2)))),
     "Chunk #:0x00000009, size is 0x0000001E (30)\n"
     "--> SubChunk #:0x00000000, size is 0x00000016 (22)\n"
     "----> SubChunk #:0x00000001, size is 0x00000002 (2)\n"
     "OGF parser: file ends inside member 0 at offset 0x0000001A.\n"
     "Full size is 0x00000026 (38)\n"},
    {"member_runs_past_its_list", chunk_sized(9, 12, chunk_sized(0, 8, chunk(1))),
     "Chunk #:0x00000009, size is 0x0000000C (12)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "OGF parser: member 0 runs past the end of its child list at offset 0x00000008.\n"
     "Full size is 0x00000014 (20)\n"},
    {"inner_chunk_runs_past_its_member", child_list(chunk_sized(0, 8, chunk_sized(1, 0xFFFFFFF8u))),
     "Chunk #:0x00000009, size is 0x00000010 (16)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00000001, size is 0xFFFFFFF8 (4294967288)\n"
     "OGF parser: chunk 0x00000001 runs past the end of member 0 at offset 0x00000010.\n"
     "Full size is 0x00000018 (24)\n"},
};

INSTANTIATE_TEST_SUITE_P(Walk, ModelDump, testing::ValuesIn(walk_cases), row_name);
INSTANTIATE_TEST_SUITE_P(EarlyStop, ModelDump, testing::ValuesIn(early_stop_cases), row_name);

} // namespace
