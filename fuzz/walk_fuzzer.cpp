// A whole walk over any bytes: it must end, read nothing that is not there,
// and print the same whether the input can seek or not. Built once per file
// kind, with WALK naming that kind's walker; the object walk also gets the
// mutator that knows the chunk tree (CHUNK_TREE_MUTATOR).
//
// With DUMPERS_FUZZ_SAMPLE=FOLDER:N in the environment, the object walk also
// writes every Nth input it runs to FOLDER, for fuzz/depth to measure how
// deep the executions reach.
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
// input compare without holding their text.
struct PrintedHash {
    uint64_t hash = 1469598103934665603ull;
    uint64_t length = 0;
};

// Not searched either: its loop would only add noise to the coverage.
__attribute__((no_sanitize("coverage"))) ssize_t hash_bytes(void* cookie, const char* bytes, size_t n)
{
    PrintedHash& printed = *static_cast<PrintedHash*>(cookie);
    for (size_t i = 0; i < n; ++i)
        printed.hash = (printed.hash ^ static_cast<uint8_t>(bytes[i])) * 1099511628211ull;
    printed.length += n;
    return static_cast<ssize_t>(n);
}

// The input as a stream over memory that counts its seeks: a walk that never
// seeks takes the same path whether its input can seek or not.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t pos;
    unsigned seeks;
};

__attribute__((no_sanitize("coverage"))) ssize_t read_memory(void* cookie, char* out, size_t n)
{
    MemoryFile& file = *static_cast<MemoryFile*>(cookie);
    const size_t step = std::min(n, file.size - file.pos);
    std::memcpy(out, file.data + file.pos, step);
    file.pos += step;
    return static_cast<ssize_t>(step);
}

__attribute__((no_sanitize("coverage"))) int seek_memory(void* cookie, off64_t* offset, int whence)
{
    MemoryFile& file = *static_cast<MemoryFile*>(cookie);
    const off64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(file.pos)
                                                                      : static_cast<off64_t>(file.size);
    const off64_t to = from + *offset;
    if (to < 0 || to > static_cast<off64_t>(file.size))
        return -1;
    file.pos = static_cast<size_t>(to);
    *offset = to;
    ++file.seeks;
    return 0;
}

// Walks the input, seekable or read as a pipe is; returns what it printed,
// and how often the walk sought in `seeks`.
PrintedHash walk_printing(const uint8_t* data, size_t size, bool can_seek, unsigned& seeks)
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
        MemoryFile memory{data, size, 0, 0};
        FileHandle file(fopencookie(&memory, "rb", cookie_io_functions_t{read_memory, nullptr, seek_memory, nullptr}));
        if (!file)
            std::abort();
        static char buffer[1 << 12]; // one for every walk: a new one would be allocated and filled each time
        std::setvbuf(file.get(), buffer, _IOFBF, sizeof buffer);
        ChunkStream in = stream_from_start(file.get());
        in.can_seek = can_seek;
        memory.seeks = 0;
        WALK(in);
        seeks = memory.seeks;
    }
    finish_output();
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
    unsigned seeks = 0;
    const PrintedHash from_file = walk_printing(data, size, true, seeks);
    if (seeks == 0)
        return 0;
    const PrintedHash from_pipe = walk_printing(data, size, false, seeks);
    if (from_file.hash != from_pipe.hash || from_file.length != from_pipe.length) {
        std::fprintf(stderr, "the walk prints %llu bytes from a file, %llu from a pipe, and they differ\n",
                     static_cast<unsigned long long>(from_file.length), static_cast<unsigned long long>(from_pipe.length));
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
