// dump_chunk alone, on one payload: bytes 0 to 3 hold the chunk id, bytes 4
// to 7 the declared size, and the rest is what the file really holds. Besides
// staying inside its bytes, a case must keep the walker's contract: 1 with
// the stream right after the payload (or at the file's end), 0 with the
// stream still at the payload's first byte.
#include "chunk_decoder.h"
#include "memory_input.h"
#include "little_endian.h"
#include "output.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_stdout();
    open_output_to(stdout, object_parser);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const int32_t id = load_le<int32_t>(data);
    const uint32_t declared = load_le<uint32_t>(data + 4);
    const size_t held = size - 8;

    FileHandle file = open_bytes(data + 8, held);
    ChunkStream in = stream_from_start(file.get());
    const int result = dump_chunk(id, static_cast<int32_t>(declared), in);

    const uint64_t expected = result == 0 ? 0 : std::min<uint64_t>(declared, held);
    if (in.offset != expected || static_cast<uint64_t>(ftello(file.get())) != expected)
        std::abort();
    return 0;
}
