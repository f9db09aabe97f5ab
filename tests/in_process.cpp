/*
 * Runs a walk over a file held in memory and returns what it printed, and splits a text into its
 * lines.
 */
#include "in_process.h"

#include <sstream>

std::string walk_in_process(void (*walk)(ChunkStream&), const Bytes& file)
{
    // An empty file reads as one: a memory stream cannot be empty.
    FileHandle stream(file.empty() ? std::fopen("/dev/null", "rb")
                                   : fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb"));
    if (!stream)
        throw std::runtime_error("cannot open a memory stream");
    ChunkStream in{stream.get(), 0, false};
    return printed_by([&] { walk(in); });
}

// Empty text gives no lines, and a last line without a newline still counts.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
