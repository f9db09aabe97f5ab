// The top-level walk, which both programs share: one table of files, each run
// through object_dump with its mesh list and through model_dump with its
// child list. A row's expected text is what object_dump prints, with {L} for
// the list's id and {P} for the program's name; model_dump prints headers only, so its expected text is the same
// without the decoded lines (those that start with " * " or " + ").
#include "dump_case.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

struct WalkCase {
    const char* name;
    Bytes (*file)(uint32_t list_id);
    std::string expected;
};

const WalkCase walk_cases[] = {
    {"empty_file", [](uint32_t) { return Bytes{}; }, "Full size is 0x00000000 (0)\n"},
    {"three_stray_bytes",
     [](uint32_t) {
         return raw({1, 2, 3});
     },
     "Full size is 0x00000000 (0)\n"},
    {"consistent_file_of_48_bytes",
     [](uint32_t l) { return cat(chunk(EOBJ_CHUNK_VERSION, i16(1)), chunk(l, member(0, chunk(0x1234, zeros(14))))); },
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = 1\n"
     "Chunk #:0x{L}, size is 0x0000001E (30)\n"
     "--> SubChunk #:0x00000000, size is 0x00000016 (22)\n"
     "----> SubChunk #:0x00001234, size is 0x0000000E (14)\n"
     " + 0x1234 EOBJ_CHUNK_??? = 14\n"
     "Full size is 0x00000030 (48)\n"},
    {"last_payload_cut_short_counts_in_full",
     [](uint32_t) { return cat(chunk(EOBJ_CHUNK_0911), chunk_sized(0x1234, 0xFFFFFFFFu, zeros(4))); },
     "Chunk #:0x00000911, size is 0x00000000 (0)\n"
     " * 0x0911 EOBJ_CHUNK_0911\n"
     "Chunk #:0x00001234, size is 0xFFFFFFFF (4294967295)\n"
     " + 0x1234 EOBJ_CHUNK_??? = -1\n"
     "Full size is 0x0000000F (15)\n"},
    {"walker_ids_inside_a_member_are_ordinary_chunks",
     [](uint32_t l) {
         return chunk(l, member(0, chunk(l, zeros(3)), chunk(EOBJ_CHUNK_WRAPPER), chunk(EOBJ_CHUNK_FLAGS, i32(-7))));
     },
     "Chunk #:0x{L}, size is 0x00000027 (39)\n"
     "--> SubChunk #:0x00000000, size is 0x0000001F (31)\n"
     "----> SubChunk #:0x{L}, size is 0x00000003 (3)\n"
     " + 0x0910 EOBJ_CHUNK_??? = 3\n"
     "----> SubChunk #:0x00007777, size is 0x00000000 (0)\n"
     " + 0x7777 EOBJ_CHUNK_??? = 0\n"
     "----> SubChunk #:0x00000903, size is 0x00000004 (4)\n"
     " * 0x0903 EOBJ_CHUNK_FLAGS = -7\n"
     "Full size is 0x0000002F (47)\n"},
    // Where the end of the file stops the walk.
    {"file_ends_inside_a_chunk_header",
     [](uint32_t) {
         return cat(chunk(EOBJ_CHUNK_VERSION, i16(1)), u32(0x0903), raw({1, 2}));
     },
     "Chunk #:0x00000900, size is 0x00000002 (2)\n"
     " * 0x0900 EOBJ_CHUNK_VERSION = 1\n"
     "{P} parser: file ends inside the header of the chunk at offset 0x0000000A.\n"
     "Full size is 0x0000000A (10)\n"},
    {"file_ends_inside_the_list_size",
     [](uint32_t l) {
         return cat(u32(l), raw({1, 2}));
     },
     "{P} parser: file ends inside the header of the chunk at offset 0x00000000.\n"
     "Full size is 0x00000000 (0)\n"},
};

std::string without_decoded_lines(const std::string& text)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(" * ", 0) != 0 && line.rfind(" + ", 0) != 0)
            kept += line + "\n";
    return kept;
}

struct Program {
    uint32_t list_id;
    const char* list_hex;
    const char* parser;
    bool decodes;
};

std::vector<DumpCase> cases_for(const Program& program)
{
    std::vector<DumpCase> cases;
    for (const WalkCase& c : walk_cases) {
        std::string expected = replaced(c.expected, "{L}", program.list_hex);
        expected = replaced(expected, "{P}", program.parser);
        cases.push_back(
            {c.name, c.file(program.list_id), program.decodes ? expected : without_decoded_lines(expected)});
    }
    return cases;
}

const std::vector<DumpCase> object_cases = cases_for({EOBJ_CHUNK_MESH_LIST, "00000910", "OBJ", true});
const std::vector<DumpCase> model_cases = cases_for({MODEL_CHUNK_CHILD_LIST, "00000009", "OGF", false});

INSTANTIATE_TEST_SUITE_P(TopLevelWalk, ObjectDump, testing::ValuesIn(object_cases), row_name);
INSTANTIATE_TEST_SUITE_P(TopLevelWalk, ModelDump, testing::ValuesIn(model_cases), row_name);

// The wrapper id means nothing to model_dump: an ordinary chunk. (object_dump
// steps into it: tests/object_walk_test.cpp.)
const DumpCase model_only_cases[] = {
    {"object_wrapper_id_is_an_ordinary_chunk", cat(chunk(EOBJ_CHUNK_WRAPPER, chunk(2, zeros(4))), chunk(0)),
     "Chunk #:0x00007777, size is 0x0000000C (12)\n"
     "Chunk #:0x00000000, size is 0x00000000 (0)\n"
     "Full size is 0x0000001C (28)\n"},
};

INSTANTIATE_TEST_SUITE_P(Walk, ModelDump, testing::ValuesIn(model_only_cases), row_name);

} // namespace
