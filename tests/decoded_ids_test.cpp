// Every place a decoded chunk id must stand, held to the one list of them,
// decoded_chunks in common/chunk_ids.h; docs/adding_a_chunk_id.md names the
// places in order. Each failure names the file to edit. (The layouts are
// checked by chunk_layouts_test.cpp, the seed corpus made from them by
// seed_corpus.cmake, the mutator's payloads by chunk_tree_mutator_test.cpp.)
#include "chunk_decoder.h"
#include "chunk_layouts.h"
#include "decoded_list.h"
#include "in_process.h"
#include "memory_input.h"
#include "object_walk.h"
#include "samples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_source(const std::string& name)
{
    std::ifstream in(std::string(SOURCE_DIR "/") + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hex4(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

// dump_chunk decodes exactly the ids the list names, which the fuzzers, their
// seeds and these checks take their ids from.
TEST(DecodedIds, DumpChunkDecodesExactlyTheListedIds)
{
    std::set<uint32_t> listed;
    for (const DecodedChunk& decoded : decoded_chunks)
        listed.insert(decoded.id);
    std::set<uint32_t> decoded;
    FileHandle empty = open_bytes(nullptr, 0);
    ChunkStream in = stream_from_start(empty.get());
    printed_by([&] {
        for (uint32_t id = 0; id < 0x20000; ++id)
            if (dump_chunk(static_cast<int32_t>(id), 0, in) == 1)
                decoded.insert(id);
    });
    for (uint32_t id : listed)
        EXPECT_TRUE(decoded.count(id)) << "object_dump/chunk_decoder.cpp: dump_chunk has no case for chunk " << hex4(id)
                                       << ", which decoded_chunks in common/chunk_ids.h lists";
    for (uint32_t id : decoded)
        EXPECT_TRUE(listed.count(id)) << "common/chunk_ids.h: decoded_chunks lacks chunk " << hex4(id)
                                      << ", which dump_chunk decodes";
}

// Every decoded id has a whole-output row that shows its decoded line.
TEST(DecodedIds, EachHasAWholeOutputRow)
{
    std::string rows;
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR "/tests"))
        if (entry.path().filename().string().find("_test.cpp") != std::string::npos)
            rows += read_source("tests/" + entry.path().filename().string());
    for (const DecodedChunk& decoded : decoded_chunks) {
        const std::string line = hex4(decoded.id) + " E";
        bool shown = false;
        for (size_t at = rows.find(line); at != std::string::npos && !shown; at = rows.find(line, at + 1))
            shown = rows.compare(at + line.size(), 13, "OBJ_CHUNK_???") != 0;
        EXPECT_TRUE(shown) << "no whole-output row shows the decoded line of chunk " << hex4(decoded.id)
                           << ": add one to tests/" << (is_mesh_chunk(decoded.id) ? "mesh" : "object")
                           << "_chunks_test.cpp";
    }
}

// The sample object holds a chunk of every decoded id, so that its dump in
// examples/ shows every decoded line (examples_test.cpp holds examples/ to
// the sample).
TEST(DecodedIds, TheSampleObjectHoldsEach)
{
    const std::string dump = walk_in_process(walk_object_file, sample_object());
    for (const DecodedChunk& decoded : decoded_chunks) {
        char header[24];
        std::snprintf(header, sizeof header, "#:0x%08X,", static_cast<unsigned>(decoded.id));
        EXPECT_NE(dump.find(header), std::string::npos)
            << "chunk_kit/samples.h: the sample object holds no chunk " << hex4(decoded.id);
    }
}

// The first line after a chunk's header names the chunk, and the page reads
// the name from there for its outline: " * " or " + ", "0x", the id's four
// hex digits in capitals, a space, then the name, in capital letters, digits
// and underscores, with "?" after it for an id without a case. So for every
// decoded id, with its default payload and with no more than its required
// fields, at the top level and inside a member; each id has one name of its
// own, and an id without a case is EOBJ_CHUNK_???.
TEST(DecodedIds, EachChunksFirstLineNamesItInTheShapeThePageReads)
{
    const std::regex label("^ [*+] 0x([0-9A-F]{4}) ([A-Z][A-Z0-9_]*\\?*)");
    const uint32_t unknown = 0x0950;
    struct Case {
        uint32_t id;
        std::vector<Bytes> payloads;
    };
    std::vector<Case> cases;
    for (const DecodedChunk& decoded : decoded_chunks)
        cases.push_back({decoded.id, {layout::default_payload(decoded.id), layout::required_payload(decoded.id)}});
    cases.push_back({unknown, {zeros(4)}});
    std::map<uint32_t, std::string> names;
    for (const Case& c : cases) {
        const uint32_t id = c.id;
        char header[24];
        std::snprintf(header, sizeof header, "#:0x%08X,", static_cast<unsigned>(id));
        for (const Bytes& payload : c.payloads) {
            for (const Bytes& file : {chunk(id, payload), mesh_list(member(0, chunk(id, payload)))}) {
                const std::vector<std::string> lines = lines_of(walk_in_process(walk_object_file, file));
                size_t at = 0;
                while (at < lines.size() && lines[at].find(header) == std::string::npos)
                    ++at;
                ASSERT_LT(at + 1, lines.size()) << "no line after the header of chunk " << hex4(id);
                std::smatch parts;
                if (!std::regex_search(lines[at + 1], parts, label)) {
                    ADD_FAILURE() << "object_dump/chunk_decoder.cpp: the first line of chunk " << hex4(id)
                                  << "'s case must be \" * 0x" << hex4(id).substr(2) << " NAME...\" or \" + 0x"
                                  << hex4(id).substr(2) << " NAME...\", which the page reads its name from; it is\n"
                                  << lines[at + 1];
                    continue;
                }
                EXPECT_EQ("0x" + parts[1].str(), hex4(id)) << lines[at + 1];
                const auto named = names.emplace(id, parts[2].str());
                EXPECT_EQ(named.first->second, parts[2].str()) << "chunk " << hex4(id) << " has two names";
            }
        }
    }
    EXPECT_EQ(names[unknown], "EOBJ_CHUNK_???");
    std::set<std::string> distinct;
    for (const auto& named : names)
        EXPECT_TRUE(distinct.insert(named.second).second)
            << "object_dump/chunk_decoder.cpp: two ids are named " << named.second;
}

// White space folded to one blank, so that a text matches however it is
// wrapped.
std::string folded(const std::string& text)
{
    std::istringstream words(text);
    std::string out;
    for (std::string word; words >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// README.md, the man page and the package description list what object_dump
// decodes in the words of decoded_chunks, object ids first, then mesh ids.
TEST(DecodedIds, TheDocumentsListEach)
{
    const std::string list = decoded_list();
    for (const char* document : {"README.md", "man/object_dump.1.in", "CMakeLists.txt"})
        EXPECT_NE(folded(read_source(document)).find(list), std::string::npos)
            << document << ": its list of what object_dump decodes must read, wrapped as you like:\n"
            << list << "\n(the words are those of decoded_chunks in common/chunk_ids.h); tools/regenerate.sh "
            << "writes it there";
}

// README.md's example dump shows lines of examples/sample.object.txt, in
// their order.
TEST(DecodedIds, TheReadmeExampleIsTheSampleDump)
{
    const std::string readme = read_source("README.md");
    const std::string command = "$ build/default/object_dump examples/sample.object\n";
    const size_t start = readme.find(command);
    ASSERT_NE(start, std::string::npos) << "README.md: no example dump of examples/sample.object";
    const std::string example =
        readme.substr(start + command.size(), readme.find("```", start) - start - command.size());
    const std::string dump = read_source("examples/sample.object.txt");
    size_t at = 0;
    for (const std::string& line : lines_of(example)) {
        if (line == "...")
            continue;
        at = dump.find(line + "\n", at);
        ASSERT_NE(at, std::string::npos) << "README.md: its example dump shows \"" << line
                                         << "\", which examples/sample.object.txt does not hold there; "
                                         << "copy the lines from it";
        at += line.size() + 1;
    }
}

} // namespace
