/*
 * Captures a walker's output over bytes in memory as text, and splits text into lines.
 */
#include "in_process.h"

#include "memory_input.h"

#include <sstream>

std::string walk_in_process(void (*walk)(ChunkStream&), const Bytes& file, bool can_seek)
{
    FileHandle stream = open_bytes(file.data(), file.size());
    ChunkStream in = stream_from_start(stream.get());
    // The argument can turn seeking off, never on.
    in.can_seek = in.can_seek && can_seek;
    return printed_by([&] { walk(in); });
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line: "a\n\n" gives "a" and "".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
