// The command line that both dumpers share: one path, the banner, the walk,
// the exit status.
#pragma once

#include "chunk_stream.h"

// `parser` is how the program names itself ("OBJ", "OGF"). Returns the
// process exit status.
int run_dumper(int argc, char** argv, const char* parser, void (*walk)(ChunkStream& in));
