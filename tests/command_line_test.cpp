// What both programs do with their command line: the two error exits, and
// paths that must open whatever their length.
#include "run_dump.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One program and everything it prints for the command lines below.
struct Program {
    const char* name;
    const char* exe;
    const char* no_argument;
    const char* cannot_open;
    const char* empty_file; // a file of no bytes
    const char* one_chunk;  // a file of one empty chunk with id 1
};

const Program programs[] = {
    {"object_dump", object_dump_program(), "OBJ parser: no argument given.\n", "OBJ parser: cannot open.\n",
     "OBJ parse [20100314]\n"
     "Full size is 0x00000000 (0)\n",
     "OBJ parse [20100314]\n"
     "Chunk #:0x00000001, size is 0x00000000 (0)\n"
     " + 0x0001 EOBJ_CHUNK_??? = 0\n"
     "Full size is 0x00000008 (8)\n"},
    {"model_dump", model_dump_program(), "OGF parser: no argument given.\n", "OGF parser: cannot open.\n",
     "OGF parse [20100314]\n"
     "Full size is 0x00000000 (0)\n",
     "OGF parse [20100314]\n"
     "Chunk #:0x00000001, size is 0x00000000 (0)\n"
     "Full size is 0x00000008 (8)\n"},
};

// Test listings name the program, not the bytes of its row.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class CommandLine : public testing::TestWithParam<Program> {};

TEST_P(CommandLine, NoArgumentIsRefused)
{
    DumpRun run = run_program(GetParam().exe, {});
    EXPECT_EQ(run.output, GetParam().no_argument);
    EXPECT_EQ(run.status, 1);
}

TEST_P(CommandLine, WhatCannotBeOpenedIsRefused)
{
    std::string folder = write_temp_file("placeholder", {});
    folder = folder.substr(0, folder.rfind('/'));
    for (const std::string& path : {std::string("/no/such/file"), std::string(), folder}) {
        DumpRun run = run_program(GetParam().exe, {path});
        EXPECT_EQ(run.output, GetParam().cannot_open) << path;
        EXPECT_EQ(run.status, 1) << path;
    }
}

TEST_P(CommandLine, LongPathOpensAndFurtherArgumentsAreIgnored)
{
    std::string path = write_temp_file(std::string(240, 'n') + ".bin", {});
    std::string longer = path;
    while (longer.size() < 300)
        longer.insert(longer.rfind('/'), "/.");
    DumpRun run = run_program(GetParam().exe, {longer, "/no/such/file"});
    EXPECT_EQ(run.output, GetParam().empty_file);
    EXPECT_EQ(run.status, 0);
}

TEST_P(CommandLine, PathsOutsideAsciiOpen)
{
    for (const char* name : {"\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7\xD0\xB5\xD1\x86.bin", // Cyrillic
                             "\xE6\xA0\xB7\xE6\x9C\xAC.bin"}) {                              // CJK
        DumpRun run = run_program(GetParam().exe, {write_temp_file(name, chunk(1))});
        EXPECT_EQ(run.output, GetParam().one_chunk) << name;
        EXPECT_EQ(run.status, 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, CommandLine, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<Program>& row) { return std::string(row.param.name); });

} // namespace
