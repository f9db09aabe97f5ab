// The walk over a model file: the top-level chunks, the child list and the
// chunks of every expected member, headers only.
#pragma once

#include "chunk_ids.h"
#include "chunk_stream.h"
#include "parser_names.h"

#include <cstdint>

// Walks the whole file from the stream's offset 0 and prints the full size.
void walk_model_file(ChunkStream& in);
