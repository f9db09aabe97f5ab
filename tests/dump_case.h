// A row of a whole-output table: a file, and everything the dumper must print
// for it after its banner, up to and including the full-size line. Each test
// file holds its tables and instantiates the suites below with them.
#pragma once

#include "fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>

struct DumpCase {
    std::string name;
    Bytes file;
    std::string expected; // all output after the banner line
};

inline void PrintTo(const DumpCase& c, std::ostream* out) { *out << c.name; }

inline std::string row_name(const testing::TestParamInfo<DumpCase>& info) { return info.param.name; }

// `text` with every `mark` in it replaced by `by`: how a table run against
// both programs fills in what differs between them.
inline std::string replaced(std::string text, const std::string& mark, const std::string& by)
{
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// One top-level chunk of a row, and the lines its payload prints.
struct Decoded {
    Bytes chunk;
    std::string lines;
};

// A row of whole top-level chunks, whose header lines and full-size line the
// fixture writes from the chunks' own sizes. In a chunk's lines, "{end}"
// stands for where its payload ends, as "0x%08X".
inline DumpCase decoded_row(std::string name, std::initializer_list<Decoded> chunks)
{
    DumpCase row{std::move(name), {}, {}};
    for (const Decoded& decoded : chunks) {
        append(row.file, decoded.chunk);
        const uint32_t id = le_value(decoded.chunk, 0), size = le_value(decoded.chunk, 4);
        char header[64], end[16];
        std::snprintf(header, sizeof header, "Chunk #:0x%08X, size is 0x%08X (%u)\n", id, size, size);
        std::snprintf(end, sizeof end, "0x%08X", static_cast<unsigned>(row.file.size()));
        row.expected += header + replaced(decoded.lines, "{end}", end);
    }
    char full[64];
    std::snprintf(full, sizeof full, "Full size is 0x%08X (%u)\n", static_cast<unsigned>(row.file.size()),
                  static_cast<unsigned>(row.file.size()));
    row.expected += full;
    return row;
}

// object_dump on the row's file prints its banner, then exactly `expected`,
// and exits with status 0.
class ObjectDump : public testing::TestWithParam<DumpCase> {};

// The same for model_dump.
class ModelDump : public testing::TestWithParam<DumpCase> {};
