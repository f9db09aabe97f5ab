// The floor for the decode-heavy file: prints the very text object_dump
// prints for decode.object, with the same formats through the same fully
// buffered stdout, its values computed on the spot rather than read. What
// object_dump costs beyond this is the cost of reading and walking.
//   printf_floor MIB   (the MIB given to make_bench_files)
#include "decode_heavy.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: printf_floor MIB\n");
        return 1;
    }
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    const DecodeHeavy d = decode_heavy(static_cast<int32_t>(std::strtol(argv[1], nullptr, 10)));

    uint32_t sface_size = 2;
    for (int32_t m = 0; m < d.materials; ++m)
        sface_size += static_cast<uint32_t>(("material_" + std::to_string(m)).size()) + 5 +
            4 * static_cast<uint32_t>(d.facets_per_material);

    const uint32_t faces_size = 4 + 24 * static_cast<uint32_t>(d.faces);
    const uint32_t entries = static_cast<uint32_t>(d.vmap_entries);
    const uint32_t vmaps_size = 4 + 2 * (15 + 12 * entries) + 4 * entries; // table 1 has a third array
    const uint32_t member_size = 24 + faces_size + sface_size + vmaps_size;
    const uint32_t list_size = 8 + member_size;
    const uint32_t full_size = 8 + list_size;

    std::printf("OBJ parse [20100314]\n");
    std::printf("Chunk #:0x%08X, size is 0x%08X (%u)\n", 0x0910u, list_size, list_size);
    std::printf("--> SubChunk #:0x%08X, size is 0x%08X (%u)\n", 0u, member_size, member_size);
    std::printf("----> SubChunk #:0x%08X, size is 0x%08X (%u)\n", 0x1006u, faces_size, faces_size);
    std::printf(" + 0x1006 EMESH_CHUNK_FACES: faces=%d\n", d.faces);
    for (int32_t i = 0; i < d.faces; ++i)
        std::printf("%05d f %d/%d/%d (%d/%d/%d)\n", i, face_word(i, 0), face_word(i, 2), face_word(i, 4),
                    face_word(i, 1), face_word(i, 3), face_word(i, 5));
    std::printf("----> SubChunk #:0x%08X, size is 0x%08X (%u)\n", 0x1009u, sface_size, sface_size);
    std::printf(" + 0x1009 EMESH_CHUNK_SFACE: materials=%d\n", d.materials);
    for (int32_t m = 0; m < d.materials; ++m) {
        std::printf("material - %d of %d\n", m, d.materials);
        std::printf("name: material_%d\n", m);
        std::printf("facets: %d\n", d.facets_per_material);
        for (int32_t j = 0; j < d.facets_per_material; ++j)
            std::printf("ind %d face %d\n", j, facet_index(m, j));
    }
    std::printf("----> SubChunk #:0x%08X, size is 0x%08X (%u)\n", 0x1012u, vmaps_size, vmaps_size);
    std::printf(" + 0x1012 EMESH_CHUNK_VMAPS_2: tables=%d\n", 2);
    for (int t = 0; t < 2; ++t) {
        std::printf(" tmap %d of %d, cnt = %d, unk = %d\n", t, 2, d.vmap_entries, 0);
        for (int32_t i = 0; i < d.vmap_entries; ++i)
            std::printf("%05d uv %f %f unk0 %d\n", i, static_cast<double>(uv_first(i)),
                        static_cast<double>(uv_second(i)), vmap_value(i));
    }
    std::printf("Full size is 0x%08X (%u)\n", full_size, full_size);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
