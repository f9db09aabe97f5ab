// dump_chunk alone, on one payload: byte 0 picks the id, bytes 1 to 4 hold
// the declared size, and the rest is what the file really holds. Besides
// staying inside its bytes, a case must keep the walker's contract: 1 with
// the stream right after the payload (or at the file's end), 0 with the
// stream still at the payload's first byte.
#include "chunk_decoder.h"
#include "fuzz_input.h"
#include "little_endian.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>

namespace {

// Byte 0 picks one of the decoded ids, or, past them, an id unknown to the
// decoder that lies among the mesh ids.
constexpr size_t id_choices = std::size(decoded_chunk_ids) + 1;

uint32_t chosen_id(uint8_t choice)
{
    const size_t index = choice % id_choices;
    return index < std::size(decoded_chunk_ids) ? decoded_chunk_ids[index] : 0x1003;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int32_t id = static_cast<int32_t>(chosen_id(data[0]));
    const uint32_t declared = load_le<uint32_t>(data + 1);
    const size_t held = size - 5;

    FileHandle file = open_bytes(data + 5, held);
    ChunkStream in = stream_from_start(file.get());
    const int result = dump_chunk(id, static_cast<int32_t>(declared), in);

    const uint64_t expected = result == 0 ? 0 : std::min<uint64_t>(declared, held);
    if (in.offset != expected || static_cast<uint64_t>(ftello(file.get())) != expected)
        std::abort();
    return 0;
}
