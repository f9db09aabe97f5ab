// The walk over a numbered list, which both programs share: one table of
// files, each run through object_dump with a mesh list and through
// model_dump with a child list. In a row's expected text, {L} stands for the
// list's id, {P} for the program's name, {N} for the list's name, and
// {options} for what follows the header line of an options chunk: its
// decoded line in object_dump, nothing in model_dump.
#include "dump_case.h"

#include <string>
#include <vector>

namespace {

// A row is written once for both programs, so neither its file nor its text is final: the file is
// built when a list id is given, and the text keeps its placeholders until cases_for fills them
// in.
struct ListCase {
    const char* name;
    // A plain function pointer, so a row's lambda must capture nothing; the list id reaches it as
    // the argument.
    Bytes (*file)(uint32_t list_id);
    std::string expected;
};

// The one chunk of every member: an options chunk, which object_dump decodes
// into one line.
Bytes options() { return chunk(EMESH_CHUNK_OPTIONS, u8(0)); }

// A member's contents are walked only when its id is the next number due, and only such a member
// moves that number on. In 0, 2, 1 the 2 prints its header alone while 1 is still due, so the 1
// after it is walked. An empty member 0 counts too. Sizes add 8 bytes of header for each chunk:
// options 8 + 1 = 9, a member 8 + 9 = 17, three members 51, the file 59.
const ListCase list_cases[] = {
    {"members_0_1_2_are_all_walked",
     [](uint32_t l) { return chunk(l, member(0, options()), member(1, options()), member(2, options())); },
     "Chunk #:0x{L}, size is 0x00000033 (51)\n"
     "--> SubChunk #:0x00000000, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "--> SubChunk #:0x00000001, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "--> SubChunk #:0x00000002, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "Full size is 0x0000003B (59)\n"},
    {"members_1_2_are_skipped", [](uint32_t l) { return chunk(l, member(1, options()), member(2, options())); },
     "Chunk #:0x{L}, size is 0x00000022 (34)\n"
     "--> SubChunk #:0x00000001, size is 0x00000009 (9)\n"
     "--> SubChunk #:0x00000002, size is 0x00000009 (9)\n"
     "Full size is 0x0000002A (42)\n"},
    {"members_0_2_1_skip_the_2",
     [](uint32_t l) { return chunk(l, member(0, options()), member(2, options()), member(1, options())); },
     "Chunk #:0x{L}, size is 0x00000033 (51)\n"
     "--> SubChunk #:0x00000000, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "--> SubChunk #:0x00000002, size is 0x00000009 (9)\n"
     "--> SubChunk #:0x00000001, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "Full size is 0x0000003B (59)\n"},
    {"second_list_continues_the_numbering",
     [](uint32_t l) {
         // After the first list the number due is 2, so the second list's members 0 and 1 print
         // their headers and nothing inside them. Each list is 8 + 2 * 17 = 42 bytes, the file 84.
         return cat(chunk(l, member(0, options()), member(1, options())),
                    chunk(l, member(0, options()), member(1, options())));
     },
     "Chunk #:0x{L}, size is 0x00000022 (34)\n"
     "--> SubChunk #:0x00000000, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "--> SubChunk #:0x00000001, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "Chunk #:0x{L}, size is 0x00000022 (34)\n"
     "--> SubChunk #:0x00000000, size is 0x00000009 (9)\n"
     "--> SubChunk #:0x00000001, size is 0x00000009 (9)\n"
     "Full size is 0x00000054 (84)\n"},
    {"empty_list_and_empty_member_hold_nothing",
     [](uint32_t l) { return cat(chunk(l), chunk(l, member(0), member(1, options()))); },
     "Chunk #:0x{L}, size is 0x00000000 (0)\n"
     "Chunk #:0x{L}, size is 0x00000019 (25)\n"
     "--> SubChunk #:0x00000000, size is 0x00000000 (0)\n"
     "--> SubChunk #:0x00000001, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "Full size is 0x00000029 (41)\n"},
    // Where a damaged list stops the walk.
    {"file_ends_where_a_member_should_start", [](uint32_t l) { return chunk_sized(l, 40, member(0, options())); },
     "Chunk #:0x{L}, size is 0x00000028 (40)\n"
     "--> SubChunk #:0x00000000, size is 0x00000009 (9)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "{P} parser: file ends inside the {N} at offset 0x00000019.\n"
     "Full size is 0x00000030 (48)\n"},
    {"file_ends_inside_a_skipped_member",
     [](uint32_t l) {
         // The two claimed sizes agree, 8 + 22 = 30, and only the file is short: 8 + 8 + 3 = 19
         // bytes, offset 0x13. A skipped member's shortage is reported against the list, a walked
         // one's against the member.
         return chunk_sized(l, 30, chunk_sized(5, 22, raw({1, 2, 3})));
     },
     "Chunk #:0x{L}, size is 0x0000001E (30)\n"
     "--> SubChunk #:0x00000005, size is 0x00000016 (22)\n"
     "{P} parser: file ends inside the {N} at offset 0x00000013.\n"
     "Full size is 0x00000026 (38)\n"},
    {"file_ends_inside_a_walked_member", [](uint32_t l) { return chunk_sized(l, 30, chunk_sized(0, 22, options())); },
     "Chunk #:0x{L}, size is 0x0000001E (30)\n"
     "--> SubChunk #:0x00000000, size is 0x00000016 (22)\n"
     "----> SubChunk #:0x00001010, size is 0x00000001 (1)\n{options}"
     "{P} parser: file ends inside member 0 at offset 0x00000019.\n"
     "Full size is 0x00000026 (38)\n"},
    {"member_runs_past_its_list", [](uint32_t l) { return chunk_sized(l, 12, chunk_sized(0, 8, options())); },
     "Chunk #:0x{L}, size is 0x0000000C (12)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "{P} parser: member 0 runs past the end of its {N} at offset 0x00000008.\n"
     "Full size is 0x00000014 (20)\n"},
    {"inner_chunk_runs_past_its_member",
     [](uint32_t l) { return chunk(l, chunk_sized(0, 8, chunk_sized(EMESH_CHUNK_OPTIONS, 0xFFFFFFF8u))); },
     "Chunk #:0x{L}, size is 0x00000010 (16)\n"
     "--> SubChunk #:0x00000000, size is 0x00000008 (8)\n"
     "----> SubChunk #:0x00001010, size is 0xFFFFFFF8 (4294967288)\n"
     "{P} parser: chunk 0x00001010 runs past the end of member 0 at offset 0x00000010.\n"
     "Full size is 0x00000018 (24)\n"},
};

// What differs between the two programs' dumps of the same row.
struct Program {
    uint32_t list_id;
    // The same id as list_id, as the dump prints it in eight hex digits; the two have to be
    // changed together.
    const char* list_hex;
    const char* parser;
    const char* list_name;
    const char* options_line;
};

std::vector<DumpCase> cases_for(const Program& program)
{
    std::vector<DumpCase> cases;
    for (const ListCase& c : list_cases) {
        // The first call reads the shared row and the later ones its result, so list_cases stays
        // as it is for the other program. A row can hold {options} three times, and every one has
        // to be filled in.
        std::string expected = replaced(c.expected, "{L}", program.list_hex);
        expected = replaced(expected, "{P}", program.parser);
        expected = replaced(expected, "{N}", program.list_name);
        expected = replaced(expected, "{options}", program.options_line);
        cases.push_back({c.name, c.file(program.list_id), expected});
    }
    return cases;
}

// Built during start-up from list_cases, so it has to stay below that table: objects in one source
// file are initialized in the order they are defined.
const std::vector<DumpCase> object_cases =
    cases_for({EOBJ_CHUNK_MESH_LIST, "00000910", "OBJ", "mesh list", " + 0x1010 EMESH_CHUNK_OPTIONS\n"});
const std::vector<DumpCase> model_cases = cases_for({MODEL_CHUNK_CHILD_LIST, "00000009", "OGF", "child list", ""});

// The prefix can serve twice because the suites, ObjectDump and ModelDump, differ; within one
// suite it has to be unique.
INSTANTIATE_TEST_SUITE_P(ListWalk, ObjectDump, testing::ValuesIn(object_cases), row_name);
INSTANTIATE_TEST_SUITE_P(ListWalk, ModelDump, testing::ValuesIn(model_cases), row_name);

} // namespace
