// The walk over an object file: the wrapper, the object-level chunks, the
// mesh list and the chunks of every expected mesh.
#pragma once

#include "chunk_ids.h"
#include "chunk_stream.h"

#include <cstdint>

// Walks the whole file from the stream's offset 0 and prints the full size.
void walk_object_file(ChunkStream& in);
