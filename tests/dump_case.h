// A row of a whole-output table: a file, and everything the dumper must print
// for it after its banner, up to and including the full-size line. Each test
// file holds its tables and instantiates the suites below with them.
#pragma once

#include "fixture.h"

#include <gtest/gtest.h>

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

// object_dump on the row's file prints its banner, then exactly `expected`,
// and exits with status 0.
class ObjectDump : public testing::TestWithParam<DumpCase> {};

// The same for model_dump.
class ModelDump : public testing::TestWithParam<DumpCase> {};
