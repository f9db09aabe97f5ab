// Writes the fuzzers' seed corpora from the test fixtures into the folder
// named on the command line: make_seeds fuzz/corpus
#include "format_edge_values.h"
#include "samples.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One dump_chunk input: the id's place in the fuzzer's table, the declared
// size, the payload.
Bytes chunk_input(uint8_t id_index, const Bytes& payload)
{
    return cat(u8(id_index), u32(static_cast<uint32_t>(payload.size())), payload);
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
                    cat(chunk(0x0903, i32(1)), chunk_sized(0x0910, 30, chunk_sized(0, 40, sample_mesh("x"))))) &&
              write_file(folder + "/model/sample", sample_model()) &&
              write_file(folder + "/model/damaged_list", chunk_sized(9, 20, member(0, chunk_sized(1, 9, zeros(3)))));

    const std::vector<Bytes> payloads = {
        i16(1),
        i32(-1),
        cat(i32(1), str("wood"), str("default"), str("s"), str("g"), str("t"), str(""), u32(1), u32(2), u32(3)),
        zeros(4),
        str("user data"),
        cat(str("alice"), u32(1), u32(2), str("bob"), u32(3)),
        i8(-1),
        i16(17),
        str("mesh"),
        i8(3),
        cat(f32(-1), f32(-2), f32(-3), f32(1), f32(2), f32(3)),
        cat(i32(2), zeros(28)),
        cat(i32(1), i32(0), i32(10), i32(1), i32(11), i32(2), i32(12)),
        cat(i32(1), u8(0), i32(2), i32(7), zeros(8), zeros(3)),
        cat(i16(1), str("m"), i32(2), i32(4), i32(5)),
        zeros(8),
        cat(i32(2), zeros(8), i8(-1), i16(5), i32(1), f32(0.5f), f32(1), i32(3), zeros(8), i8(0), i16(1), i32(1),
            f32(1), f32(2), i32(4), u32(7)),
        zeros(10),
        zeros(3),
    };
    for (size_t i = 0; i < payloads.size() && ok; ++i)
        ok = write_file(folder + "/chunk/id" + std::to_string(i), chunk_input(static_cast<uint8_t>(i), payloads[i]));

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
