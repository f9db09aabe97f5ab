#include "object_walk.h"

#include "chunk_decoder.h"
#include "list_walk.h"

namespace {

void decode_or_skip(const ChunkHeader& chunk, ChunkStream& in)
{
    if (dump_chunk(static_cast<int32_t>(chunk.id), static_cast<int32_t>(chunk.size), in) == 0)
        skip(in, chunk.size);
}

} // namespace

void walk_object_file(ChunkStream& in)
{
    WalkState walk{object_parser, "mesh list", 0, 0};
    while (true) {
        const uint64_t chunk_at = in.offset;
        uint32_t id;
        if (!read_u32(in, id))
            break; // 0 to 3 bytes left: the normal end
        if (id == EOBJ_CHUNK_WRAPPER) {
            // Stepped into in place, wherever it stands: its size field is
            // never read, and what follows it is walked as object-level chunks.
            skip(in, 4);
            walk.full_size += 8;
            continue;
        }
        if (id == EOBJ_CHUNK_MESH_LIST) {
            if (!walk_list(in, walk, id, decode_or_skip))
                break;
            continue;
        }
        ChunkHeader chunk{id, 0};
        if (!read_chunk_size(in, walk, chunk_at, chunk.size))
            break;
        print_chunk_header(chunk, chunk_at);
        decode_or_skip(chunk, in);
        walk.full_size = add_chunk(walk.full_size, chunk);
    }
    print_full_size(walk.full_size);
}
