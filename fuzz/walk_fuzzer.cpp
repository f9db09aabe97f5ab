// A whole walk over any bytes: it must end, read nothing that is not there,
// and print the same whether the input can seek or not. Built once per file
// kind, with WALK naming that kind's walker; the object walk also gets the
// mutator that knows the chunk tree (CHUNK_TREE_MUTATOR).
//
// With DUMPERS_FUZZ_SAMPLE=FOLDER:N in the environment, the object walk also
// writes every Nth input it runs to FOLDER, for fuzz/depth to measure how
// deep the executions reach.
#include "memory_input.h"
#include "model_walk.h"
#include "object_walk.h"
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef CHUNK_TREE_MUTATOR
#include "chunk_tree_mutator.h"
#endif

namespace {

// What a walk printed, kept as its length and a hash: the two runs of an
// input compare without holding their text. The hash takes the text eight
// bytes at a time whatever blocks it comes in: a pipe's walk hands on its
// lines before a table is copied, where a file's walk does not, and the same
// text must hash the same.
struct PrintedHash {
    uint64_t hash = 1469598103934665603ull;
    uint64_t length = 0;
    uint8_t word[8]; // the bytes of a word still incomplete at the end of a block
    size_t in_word = 0;
};

NOT_SEARCHED inline void mix_word(PrintedHash& printed, const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    printed.hash = (printed.hash ^ word) * 1099511628211ull;
    printed.hash ^= printed.hash >> 29;
}

// Eight bytes at a time: the writer hands on whole blocks, and hashing them
// byte by byte took an eighth of the target's time.
NOT_SEARCHED ssize_t hash_bytes(void* cookie, const char* text, size_t n)
{
    PrintedHash& printed = *static_cast<PrintedHash*>(cookie);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    size_t i = 0;
    if (printed.in_word > 0) {
        const size_t step = std::min(n, 8 - printed.in_word);
        std::memcpy(printed.word + printed.in_word, bytes, step);
        printed.in_word += step;
        i = step;
        if (printed.in_word < 8) {
            printed.length += n;
            return static_cast<ssize_t>(n);
        }
        mix_word(printed, printed.word);
        printed.in_word = 0;
    }
    for (; i + 8 <= n; i += 8)
        mix_word(printed, bytes + i);
    std::memcpy(printed.word, bytes + i, n - i);
    printed.in_word = n - i;
    printed.length += n;
    return static_cast<ssize_t>(n);
}

// The bytes of the last, incomplete word, once the walk has printed all.
NOT_SEARCHED void finish_hash(PrintedHash& printed)
{
    for (size_t i = 0; i < printed.in_word; ++i)
        printed.hash = (printed.hash ^ printed.word[i]) * 1099511628211ull;
    printed.in_word = 0;
}

// How a walk reads the input.
enum class ReadAs { file, pipe, shrinking_file };

// Walks the input; returns what it printed, and how often the walk sought
// in `seeks`. A shrinking file is cut short at a seek and to a length that
// the input's own bytes choose, so that a crash found there repeats.
PrintedHash walk_printing(const uint8_t* data, size_t size, ReadAs read_as, unsigned& seeks)
{
    static PrintedHash printed;
    static FILE* const sink = [] {
        FILE* file = fopencookie(&printed, "w", cookie_io_functions_t{nullptr, hash_bytes, nullptr, nullptr});
        if (!file)
            std::abort();
        std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }();
    printed = PrintedHash{};
    open_output_to(sink, "fuzz");
    {
        MemoryFile memory{data, size, 0, 0, 0, 0, 0, 0};
        static char buffer[1 << 12]; // one for every walk: a new one would be allocated and filled each time
        FileHandle file = open_memory_file(memory, buffer, sizeof buffer);
        ChunkStream in = stream_from_start(file.get());
        in.can_seek = read_as != ReadAs::pipe;
        memory.seeks = 0;
        if (read_as == ReadAs::shrinking_file) {
            memory.shrink_at = 1u + data[size / 2] % 8u;
            memory.shrink_to = size * data[size / 3] / 256u;
        }
        WALK(in);
        seeks = memory.seeks;
    }
    finish_output();
    finish_hash(printed);
    return printed;
}

// Every Nth input, written where DUMPERS_FUZZ_SAMPLE says.
[[maybe_unused]] void sample(const uint8_t* data, size_t size)
{
    static const char* setting = std::getenv("DUMPERS_FUZZ_SAMPLE");
    static unsigned long every = 0, runs = 0, written = 0;
    if (!setting)
        return;
    const char* colon = std::strrchr(setting, ':');
    if (every == 0)
        every = colon ? std::strtoul(colon + 1, nullptr, 10) : 1;
    if (every == 0 || runs++ % every != 0)
        return;
    const std::string path = std::string(setting, colon ? static_cast<size_t>(colon - setting) : std::strlen(setting)) +
        "/" + std::to_string(written++);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#ifdef CHUNK_TREE_MUTATOR
    sample(data, size);
#endif
    // A regular file and a pipe take different paths through a vertex-map
    // table and a declined reference list; they must print the same. Every
    // such path seeks where the input can: a walk that did not seek would
    // take the very same path again, and is not run twice.
    //
    // One such input in four is walked again as a file that is cut short
    // while it is read, where it seeks, rather than as a pipe: that walk
    // must only end, within its bytes.
    unsigned seeks = 0;
    const PrintedHash from_file = walk_printing(data, size, ReadAs::file, seeks);
    if (seeks == 0)
        return 0;
    if (size > 0 && data[size - 1] % 4 == 0) {
        walk_printing(data, size, ReadAs::shrinking_file, seeks);
        return 0;
    }
    const PrintedHash from_pipe = walk_printing(data, size, ReadAs::pipe, seeks);
    if (from_file.hash != from_pipe.hash || from_file.length != from_pipe.length) {
        std::fprintf(stderr, "the walk prints %llu bytes from a file, %llu from a pipe, and they differ\n",
                     static_cast<unsigned long long>(from_file.length),
                     static_cast<unsigned long long>(from_pipe.length));
        std::abort();
    }
    return 0;
}

#ifdef CHUNK_TREE_MUTATOR
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed)
{
    return mutate_chunk_tree(data, size, max_size, seed);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t max_out_size, unsigned int seed)
{
    return cross_chunk_trees(data1, size1, data2, size2, out, max_out_size, seed);
}
#endif
