// The fuzz mutator that knows the chunk tree (fuzz/chunk_tree_mutator.cpp):
// it reads a file as its tree and writes it back unchanged, fills in every
// size it writes unless it breaks one on purpose, and makes for every decoded
// id a payload that decodes whole.
#include "chunk_tree_mutator.h"
#include "in_process.h"
#include "object_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <string>
#include <vector>

// libFuzzer's byte mutator, which the fuzzer links, stood in for by one that
// changes a byte, or adds one.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size)
{
    static unsigned calls = 0;
    ++calls;
    if (size < max_size && (size == 0 || calls % 2 == 0))
        data[size++] = static_cast<uint8_t>(calls);
    else if (size > 0)
        data[calls % size] ^= 0x5A;
    return size;
}

namespace {

Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The object files the fuzzer starts from, and the sample: named files.
std::vector<std::pair<std::string, Bytes>> object_files()
{
    std::vector<std::pair<std::string, Bytes>> files = {
        {"examples/sample.object", read_file(EXAMPLES_DIR "/sample.object")}};
    for (const char* kind : {"object", "chunk"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(FUZZ_CORPUS_DIR "/") + kind))
            files.emplace_back(entry.path().string(), read_file(entry.path()));
    return files;
}

Bytes rewritten(const Bytes& file)
{
    Bytes out(file.size() + 4096);
    out.resize(rewrite_chunk_tree(file.data(), file.size(), out.data(), out.size()));
    return out;
}

TEST(ChunkTreeMutator, ReadsAndWritesEveryFileBackByteForByte)
{
    for (const auto& [name, file] : object_files()) {
        if (name.find("damaged") != std::string::npos)
            continue; // its sizes are wrong on purpose
        EXPECT_EQ(rewritten(file), file) << name;
    }
}

// What a wrong size becomes once the tree is written back: the size of what
// it holds in the file.
TEST(ChunkTreeMutator, WritesEverySizeFilledIn)
{
    const Bytes flags = chunk(EOBJ_CHUNK_FLAGS, i32(1));
    const struct {
        const char* name;
        Bytes file;
        Bytes written;
    } cases[] = {
        {"chunk_runs_past_the_file", chunk_sized(EOBJ_CHUNK_FLAGS, 9, i32(1)), flags},
        {"wrapper_of_a_wrong_size", chunk_sized(EOBJ_CHUNK_WRAPPER, 1, flags), wrapper(flags)},
        {"member_runs_past_its_list",
         chunk_sized(EOBJ_CHUNK_MESH_LIST, 17, chunk_sized(0, 40, chunk(EMESH_CHUNK_FLAGS, i8(1)))),
         mesh_list(member(0, chunk(EMESH_CHUNK_FLAGS, i8(1))))},
        {"chunk_runs_past_its_member", mesh_list(chunk_sized(0, 9, chunk_sized(EMESH_CHUNK_FLAGS, 2, i8(1)))),
         mesh_list(member(0, chunk(EMESH_CHUNK_FLAGS, i8(1))))},
        {"stray_bytes_stay_where_they_are", cat(flags, mesh_list(member(0, raw({1, 2}))), raw({3})),
         cat(flags, mesh_list(member(0, raw({1, 2}))), raw({3}))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewritten(c.file), c.written) << c.name;
}

// Whether the walk read a file as its sizes say, with no size running past
// what holds it and no header cut by the end of the file.
bool walks_whole(const Bytes& file)
{
    const std::string dump = walk_in_process(walk_object_file, file);
    return dump.find(" runs past ") == std::string::npos && dump.find(" file ends inside ") == std::string::npos;
}

// Mutated files come out with every size filled in, except those the mutator
// broke on purpose: they read back as the very tree that was written, and a
// file the walk read whole is still read whole.
TEST(ChunkTreeMutator, MutatedFilesHaveTheirSizesFilledIn)
{
    unsigned filled_in = 0, broken_on_purpose = 0;
    for (const auto& [name, file] : object_files()) {
        const bool whole = walks_whole(file);
        for (unsigned seed = 0; seed < 100; ++seed) {
            Bytes mutated = file;
            mutated.resize(file.size() + (size_t{128} << 10));
            bool broken = false;
            mutated.resize(mutate_chunk_tree(mutated.data(), file.size(), mutated.size(), seed, &broken));
            if (broken) {
                ++broken_on_purpose;
                continue;
            }
            ++filled_in;
            ASSERT_EQ(rewritten(mutated), mutated) << name << ", seed " << seed;
            if (whole) {
                ASSERT_TRUE(walks_whole(mutated)) << name << ", seed " << seed << ":\n"
                                                  << walk_in_process(walk_object_file, mutated);
            }
        }
    }
    EXPECT_GT(filled_in, broken_on_purpose);
}

// Every decoded id gets a payload that its case decodes whole, whatever
// values the mutator draws for its layout's fields.
TEST(ChunkTreeMutator, MakesAPayloadThatDecodesWholeForEveryDecodedId)
{
    for (const DecodedChunk& decoded : decoded_chunks) {
        for (unsigned seed = 0; seed < 64; ++seed) {
            Bytes payload;
            chunk_template(decoded.id, seed, payload);
            const std::string dump = walk_in_process(walk_object_file, chunk(decoded.id, payload));
            ASSERT_EQ(dump.find("OBJ parser:"), std::string::npos)
                << "chunk_kit/chunk_layouts.h: the mutator's payload for chunk 0x" << std::hex << std::uppercase
                << std::setw(4) << std::setfill('0') << decoded.id << " (seed " << std::dec << seed
                << ") does not decode whole: its layout there, or its case in object_dump/chunk_decoder.cpp, is "
                << "wrong:\n"
                << dump;
        }
    }
}

} // namespace
