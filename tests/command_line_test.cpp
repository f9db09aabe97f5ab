// What both programs do with their command line: the two error exits, and
// paths that must open whatever their length.
#include "run_dump.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Program {
    const char* exe;
    const char* parser;
};

std::string program_name(const Program& program)
{
    return std::string(program.parser) == "OBJ" ? "object_dump" : "model_dump";
}

// Test listings name the program, not the bytes of its row.
void PrintTo(const Program& program, std::ostream* out) { *out << program_name(program); }

class CommandLine : public testing::TestWithParam<Program> {};

TEST_P(CommandLine, NoArgumentIsRefused)
{
    DumpRun run = run_program(GetParam().exe, {});
    EXPECT_EQ(run.output, std::string(GetParam().parser) + " parser: no argument given.\n");
    EXPECT_EQ(run.status, 1);
}

TEST_P(CommandLine, WhatCannotBeOpenedIsRefused)
{
    std::string folder = write_temp_file("placeholder", {});
    folder = folder.substr(0, folder.rfind('/'));
    for (const std::string& path : {std::string("/no/such/file"), std::string(), folder}) {
        DumpRun run = run_program(GetParam().exe, {path});
        EXPECT_EQ(run.output, std::string(GetParam().parser) + " parser: cannot open.\n") << path;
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
    EXPECT_EQ(run.output, std::string(GetParam().parser) + " parse [20100314]\nFull size is 0x00000000 (0)\n");
    EXPECT_EQ(run.status, 0);
}

TEST_P(CommandLine, PathsOutsideAsciiOpen)
{
    for (const char* name : {"\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7\xD0\xB5\xD1\x86.bin", // Cyrillic
                             "\xE6\xA0\xB7\xE6\x9C\xAC.bin"}) {                              // CJK
        DumpRun run = run_program(GetParam().exe, {write_temp_file(name, chunk(1))});
        EXPECT_EQ(run.output, std::string(GetParam().parser) + " parse [20100314]\n" +
                                  (std::string(GetParam().parser) == "OBJ" ? "Chunk #:0x00000001, size is 0x00000000 (0)\n"
                                                                              " + 0x0001 EOBJ_CHUNK_??? = 0\n"
                                                                            : "Chunk #:0x00000001, size is 0x00000000 (0)\n") +
                                  "Full size is 0x00000008 (8)\n")
            << name;
        EXPECT_EQ(run.status, 0) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, CommandLine,
                         testing::Values(Program{OBJECT_DUMP_EXE, "OBJ"}, Program{MODEL_DUMP_EXE, "OGF"}),
                         [](const testing::TestParamInfo<Program>& row) { return program_name(row.param); });

} // namespace
