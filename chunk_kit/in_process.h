// The walkers run inside the test process, over bytes in memory, through the
// same stream and writer the programs use: for sweeps of hundreds of files,
// where starting a program for each would take most of the suite's time.
#pragma once

#include "chunk_stream.h"
#include "fixture.h"
#include "output.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// Everything `print` wrote through the writer.
template <class Print>
std::string printed_by(Print print)
{
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    if (!memory)
        throw std::runtime_error("cannot open a memory stream");
    open_output_to(memory, "in-process");
    print();
    finish_output();
    std::fclose(memory);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

// What `walk` prints for a file that holds `file`, banner aside; with
// `can_seek` false, the stream is read as a pipe would be.
std::string walk_in_process(void (*walk)(ChunkStream&), const Bytes& file, bool can_seek = true);

std::vector<std::string> lines_of(const std::string& text);
