// A whole walk over any bytes: it must end, and read nothing that is not
// there. Built once per file kind, with WALK naming that kind's walker.
#include "memory_input.h"
#include "model_walk.h"
#include "object_walk.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileHandle file = open_bytes(data, size);
    ChunkStream in = stream_from_start(file.get());
    WALK(in);
    return 0;
}
