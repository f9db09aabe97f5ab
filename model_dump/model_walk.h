// The walk over a model file: the top-level chunks, the child list and the
// chunks of every expected member, headers only.
#pragma once

#include "chunk_ids.h"
#include "chunk_stream.h"

#include <cstdint>

// How model_dump names itself in every message: "OGF parser: ...".
constexpr char model_parser[] = "OGF";

// Walks the whole file from the stream's offset 0 and prints the full size.
void walk_model_file(ChunkStream& in);
