// The tests' in-process sweeps, and the fuzz targets, run the real walkers
// and decoder over a FILE* that reads from bytes in memory, so that every
// read goes through the C library as it does for a file on disk.
#pragma once

#include "chunk_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Output goes nowhere: printing is not what is being searched.
inline void silence_stdout()
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
}

// A stream over `size` bytes; an empty input reads as an empty file. The
// bytes are in memory already: a buffer of the C library's would only copy
// them once more.
inline FileHandle open_bytes(const uint8_t* data, size_t size)
{
    FileHandle file(size == 0 ? std::fopen("/dev/null", "rb") : fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    if (!file)
        std::abort();
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

// Not searched by the fuzz targets: their loops would only add noise to the
// coverage.
#ifdef __clang__
#define NOT_SEARCHED __attribute__((no_sanitize("coverage")))
#else
#define NOT_SEARCHED
#endif

// Bytes in memory as a file that can seek, which counts its seeks, its reads
// and the bytes they hand over, and which shrinks to `shrink_to` bytes at its `shrink_at`th seek (never, for 0), as
// a file that another program cuts short while it is read. As a file's, its
// offset may stand past its end, where reads find nothing.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t pos;
    unsigned seeks;
    unsigned shrink_at;
    size_t shrink_to;
    size_t reads;
    size_t bytes_read;
};

NOT_SEARCHED inline ssize_t read_memory(void* cookie, char* out, size_t n)
{
    MemoryFile& file = *static_cast<MemoryFile*>(cookie);
    const size_t step = file.pos >= file.size ? 0 : std::min(n, file.size - file.pos);
    std::memcpy(out, file.data + file.pos, step);
    file.pos += step;
    file.bytes_read += step;
    ++file.reads;
    return static_cast<ssize_t>(step);
}

NOT_SEARCHED inline int seek_memory(void* cookie, off64_t* offset, int whence)
{
    MemoryFile& file = *static_cast<MemoryFile*>(cookie);
    if (++file.seeks == file.shrink_at)
        file.size = std::min(file.size, file.shrink_to);
    const off64_t from = whence == SEEK_SET ? 0
        : whence == SEEK_CUR                ? static_cast<off64_t>(file.pos)
                                            : static_cast<off64_t>(file.size);
    const off64_t to = from + *offset;
    if (to < 0)
        return -1;
    file.pos = static_cast<size_t>(to);
    *offset = to;
    return 0;
}

// A stream over `file`, read through `buffer` (or none, for null).
inline FileHandle open_memory_file(MemoryFile& file, char* buffer = nullptr, size_t buffer_size = 0)
{
    FileHandle stream(fopencookie(&file, "rb", cookie_io_functions_t{read_memory, nullptr, seek_memory, nullptr}));
    if (!stream)
        std::abort();
    std::setvbuf(stream.get(), buffer, buffer ? _IOFBF : _IONBF, buffer_size);
    return stream;
}
