// dump_chunk: the decoder of every chunk payload an object file can hold.
#pragma once

#include "chunk_ids.h"
#include "chunk_stream.h"
#include "parser_names.h"

#include <cstdint>

// Decodes the payload of the chunk whose header line has just been printed;
// the stream stands at its first payload byte. Returns 1 with the stream right
// after the payload, or 0 with the stream still at its first byte, when the
// chunk is left for the caller to skip.
int dump_chunk(int32_t id, int32_t size, ChunkStream& in);
