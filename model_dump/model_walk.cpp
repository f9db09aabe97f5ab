/*
 * Walks a model file chunk by chunk until a header cannot be read or a list ends the walk,
 * printing headers and adding up sizes; the list walk gets the same skip function for the chunks
 * of its members.
 */
#include "model_walk.h"

#include "list_walk.h"

namespace {

// No payload of a model file is decoded.
void skip_payload(const ChunkHeader& chunk, ChunkStream& in) { skip(in, chunk.size); }

} // namespace

void walk_model_file(ChunkStream& in)
{
    WalkState walk{model_parser, "child list", 0, 0};
    while (true) {
        const uint64_t chunk_at = in.offset;
        uint32_t id;
        if (!read_u32(in, id))
            break; // 0 to 3 bytes left: the normal end
        // Tested before a size is read: walk_list takes over with only the id consumed.
        if (id == MODEL_CHUNK_CHILD_LIST) {
            if (!walk_list(in, walk, id, skip_payload))
                break;
            continue;
        }
        ChunkHeader chunk{id, 0};
        if (!read_chunk_size(in, walk, chunk_at, chunk.size))
            break;
        print_chunk_header(chunk, chunk_at);
        skip_payload(chunk, in);
        walk.full_size = add_chunk(walk.full_size, chunk);
    }
    print_full_size(walk.full_size);
}
