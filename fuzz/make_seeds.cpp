// Writes the fuzzers' seed corpora from the test fixtures into the folder
// named on the command line: make_seeds fuzz/corpus
#include "format_edge_values.h"
#include "samples.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

namespace {

// One dump_chunk input: the chunk id, the declared size, the payload.
Bytes chunk_input(uint32_t id, const Bytes& payload)
{
    return cat(u32(id), u32(static_cast<uint32_t>(payload.size())), payload);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER (holding object/, model/, chunk/ and format/)\n");
        return 1;
    }
    const std::string folder = argv[1];
    bool ok = write_file(folder + "/object/sample", sample_object()) &&
              write_file(folder + "/object/damaged_list",
                    cat(chunk(EOBJ_CHUNK_FLAGS, i32(1)), chunk_sized(EOBJ_CHUNK_MESH_LIST, 30, chunk_sized(0, 40, sample_mesh("x"))))) &&
              // Where a file and a pipe part ways: a table longer than the payload's
              // window, and a reference list declined inside a member. The table's
              // entries are not zeros: a mutation that moves the walk into them
              // would read zeros as thousands of empty chunks, each printed, while
              // 0x3F3F3F3F read as a header is one chunk that runs past the end.
              write_file(folder + "/object/long_table",
                    mesh_list(member(0, chunk(EMESH_CHUNK_VMAPS_2, i32(1), zeros(11), i32(5500), Bytes(12 * 5500, 0x3F))))) &&
              write_file(folder + "/object/declined_refs",
                    mesh_list(member(0, chunk(EMESH_CHUNK_VMREFS, i32(3), zeros(16)), chunk(EMESH_CHUNK_SG, zeros(4))),
                              member(1, chunk(EMESH_CHUNK_FLAGS, i8(1))))) &&
              write_file(folder + "/model/sample", sample_model()) &&
              write_file(folder + "/model/damaged_list", chunk_sized(9, 20, member(0, chunk_sized(1, 9, zeros(3)))));

    const std::vector<std::pair<ChunkId, Bytes>> payloads = {
        {EOBJ_CHUNK_VERSION, i16(1)},
        {EOBJ_CHUNK_FLAGS, i32(-1)},
        {EOBJ_CHUNK_SURFACES_2,
         cat(i32(1), str("wood"), str("default"), str("s"), str("g"), str("t"), str(""), u32(1), u32(2), u32(3))},
        {EOBJ_CHUNK_0911, zeros(4)},
        {EOBJ_CHUNK_USERDATA, str("user data")},
        {EOBJ_CHUNK_REVISION, cat(str("alice"), u32(1), u32(2), str("bob"), u32(3))},
        {EOBJ_CHUNK_LOD_REF, i8(-1)},
        {EMESH_CHUNK_VERSION, i16(17)},
        {EMESH_CHUNK_MESHNAME, str("mesh")},
        {EMESH_CHUNK_FLAGS, i8(3)},
        {EMESH_CHUNK_BBOX, cat(f32(-1), f32(-2), f32(-3), f32(1), f32(2), f32(3))},
        {EMESH_CHUNK_VERTS, cat(i32(2), zeros(28))},
        {EMESH_CHUNK_FACES, cat(i32(1), i32(0), i32(10), i32(1), i32(11), i32(2), i32(12))},
        {EMESH_CHUNK_VMREFS, cat(i32(1), u8(0), i32(2), i32(7), zeros(8), zeros(3))},
        {EMESH_CHUNK_SFACE, cat(i16(1), str("m"), i32(2), i32(4), i32(5))},
        {EMESH_CHUNK_OPTIONS, zeros(8)},
        {EMESH_CHUNK_VMAPS_2, cat(i32(2), zeros(8), i8(-1), i16(5), i32(1), f32(0.5f), f32(1), i32(3), zeros(8), i8(0),
                                  i16(1), i32(1), f32(1), f32(2), i32(4), u32(7))},
        {EMESH_CHUNK_SG, zeros(10)},
    };
    for (const DecodedChunk& decoded : decoded_chunks) {
        const bool seeded =
            std::any_of(payloads.begin(), payloads.end(), [&](const auto& seed) { return seed.first == decoded.id; });
        if (!seeded) {
            std::fprintf(stderr, "make_seeds: no seed for the decoded id 0x%04X: add its payload to fuzz/make_seeds.cpp\n",
                         static_cast<unsigned>(decoded.id));
            return 1;
        }
    }
    for (const auto& [id, payload] : payloads)
        ok = ok && write_file(folder + "/chunk/" + std::to_string(id), chunk_input(id, payload));
    // An id unknown to the decoder, among the mesh ids.
    ok = ok && write_file(folder + "/chunk/unknown", chunk_input(0x1003, zeros(3)));

    // The format fuzzer's edge values, 8 bytes each.
    Bytes edges;
    for (uint32_t bits : edge_float_bits)
        append(edges, u32(bits), u32(0));
    for (int32_t value : edge_ints)
        append(edges, i32(value), u32(0));
    for (uint64_t value : edge_wide)
        append(edges, le(value, 8));
    ok = ok && write_file(folder + "/format/edges", edges);
    return ok ? 0 : 1;
}
