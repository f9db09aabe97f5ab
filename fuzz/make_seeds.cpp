// Writes the fuzzers' seed corpora from the test fixtures into the folder
// named on the command line: make_seeds fuzz/corpus. A dump_chunk seed is a
// chunk as a file holds it: the id, the declared size, the payload; one for
// each decoded id, with its layout's defaults (chunk_kit/chunk_layouts.h).
#include "chunk_layouts.h"
#include "format_edge_values.h"
#include "samples.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER (holding object/, model/, chunk/ and format/)\n");
        return 1;
    }
    const std::string folder = argv[1];
    bool ok = write_file(folder + "/object/sample", sample_object()) &&
        write_file(folder + "/object/damaged_list",
                   cat(chunk(EOBJ_CHUNK_FLAGS, i32(1)),
                       chunk_sized(EOBJ_CHUNK_MESH_LIST, 30, chunk_sized(0, 40, sample_mesh("x"))))) &&
        // Where a file and a pipe part ways: a table longer than the payload's
        // window, and a reference list declined inside a member. The table's
        // entries are not zeros: a mutation that moves the walk into them
        // would read zeros as thousands of empty chunks, each printed, while
        // 0x3F3F3F3F read as a header is one chunk that runs past the end.
        write_file(folder + "/object/long_table",
                   mesh_list(
                       member(0, chunk(EMESH_CHUNK_VMAPS_2, i32(1), zeros(11), i32(5500), Bytes(12 * 5500, 0x3F))))) &&
        write_file(folder + "/object/declined_refs",
                   mesh_list(member(0, chunk(EMESH_CHUNK_VMREFS, i32(3), zeros(16)), chunk(EMESH_CHUNK_SG, zeros(4))),
                             member(1, chunk(EMESH_CHUNK_FLAGS, i8(1))))) &&
        write_file(folder + "/model/sample", sample_model()) &&
        write_file(folder + "/model/damaged_list", chunk_sized(9, 20, member(0, chunk_sized(1, 9, zeros(3)))));

    for (const DecodedChunk& decoded : decoded_chunks)
        ok = ok &&
            write_file(folder + "/chunk/" + std::to_string(decoded.id),
                       chunk(decoded.id, layout::default_payload(decoded.id)));
    // An id unknown to the decoder, among the mesh ids.
    ok = ok && write_file(folder + "/chunk/unknown", chunk(0x1003, zeros(3)));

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
