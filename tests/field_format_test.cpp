// The writer prints every field as glibc's printf prints it, on the values at
// the edges of each conversion.
#include "format_edge_values.h"
#include "in_process.h"
#include "run_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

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
    DumpRun run = run_program(format_table_program(), {});
    EXPECT_EQ(run.output, glibc_text());
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

// What the writer takes as a field is decided where a line is written: a char
// (which would print as a number) and a char array that is not a literal
// (whose bytes after its zero byte would print too) do not compile.
template <class T, class = void>
struct IsField : std::false_type {
};
template <class T>
struct IsField<T, std::void_t<decltype(field_bound(std::declval<T>()))>> : std::true_type {
};

static_assert(IsField<const char (&)[3]>::value, "a literal is a field");
static_assert(IsField<int16_t>::value && IsField<uint32_t>::value && IsField<float>::value, "numbers are fields");
static_assert(!IsField<char>::value, "a char is not a field");
static_assert(!IsField<char (&)[8]>::value, "a char array is not a literal");

TEST(Writer, HexShowsTheDigitsOfItsOwnType)
{
    EXPECT_EQ(
        printed_by([] { print_line(hex(int32_t{-1}, 4), " ", hex(uint32_t{7}, 4), " ", hex(uint64_t{1} << 40, 8)); }),
        "FFFFFFFF 0007 10000000000\n");
}

// A line longer than the room past the block goes field by field, and prints
// what a short line of the same fields would.
TEST(Writer, LongLinesPrintAsShortOnesDo)
{
    const std::string name(3000, 'n');
    const auto fields = [&] {
        print_line(Text(name.c_str()), " ", int32_t{-5}, " ", int_5(7), " ", 1.5f, " ", hex(255u, 4));
    };
    EXPECT_EQ(printed_by(fields), name + " -5 00007 1.500000 00FF\n");
    EXPECT_EQ(printed_by([] { print_line("a ", int32_t{-5}, " ", int_5(7), " ", 1.5f, " ", hex(255u, 4)); }),
              "a -5 00007 1.500000 00FF\n");
}

} // namespace
