// The tests' in-process sweeps, and the fuzz targets, run the real walkers
// and decoder over a FILE* that reads from bytes in memory, so that every
// read goes through the C library as it does for a file on disk.
#pragma once

#include "chunk_stream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
    FileHandle file(size == 0 ? std::fopen("/dev/null", "rb")
                              : fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    if (!file)
        std::abort();
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}
