// The walk over a numbered list and its members, which both dumpers share:
// the mesh list of an object file and the child list of a model file have
// the same shape and the same rules.
#pragma once

#include "chunk_stream.h"

#include <cstdint>

// One run's walk: how the program names itself and its list in its
// messages, and the counters the walk keeps.
struct WalkState {
    const char* parser;    // how the program names itself in its messages
    const char* list_name; // "mesh list", "child list"
    uint32_t full_size;
    uint32_t expected_member;
};

// What the walker does with one chunk inside a walked member, once it has
// printed the chunk's header line: decode or pass over its payload (the
// model walker prints nothing more), leaving the stream right after it.
using InnerChunkFn = void (*)(const ChunkHeader& chunk, ChunkStream& in);

// Walks the list whose id has just been read, from its size field on.
// Returns false when the walk cannot go on; the reason has been printed.
bool walk_list(ChunkStream& in, WalkState& walk, uint32_t list_id, InnerChunkFn handle_inner);

// Reads the size of a top-level chunk whose id has just been read from
// `chunk_at`; when the file ends inside it, says so and returns false.
bool read_chunk_size(ChunkStream& in, const WalkState& walk, uint64_t chunk_at, uint32_t& size);
