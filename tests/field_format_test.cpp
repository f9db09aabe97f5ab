// The writer prints every field as glibc's printf prints it, on the values at
// the edges of each conversion.
#include "format_edge_values.h"
#include "run_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string glibc_text()
{
    std::string text;
    char line[128];
    for (int32_t value : edge_ints) {
        const unsigned bits = static_cast<unsigned>(value);
        std::snprintf(line, sizeof line, "%d %05d %u %04X %08X\n", value, value, bits, bits, bits);
        text += line;
    }
    for (uint64_t value : edge_wide) {
        std::snprintf(line, sizeof line, "%08llX\n", static_cast<unsigned long long>(value));
        text += line;
    }
    for (uint32_t bits : edge_float_bits) {
        std::snprintf(line, sizeof line, "%f\n", static_cast<double>(float_from_bits(bits)));
        text += line;
    }
    return text;
}

TEST(FieldFormat, EdgeValuesPrintAsGlibcPrintsThem)
{
    DumpRun run = run_program(FORMAT_TABLE_EXE, {});
    EXPECT_EQ(run.output, glibc_text());
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

} // namespace
