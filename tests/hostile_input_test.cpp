// Files made to hurt: sizes and counts that claim gigabytes, files cut at
// every byte, and output that cannot be written.
#include "run_dump.h"
#include "samples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

constexpr uint32_t huge_size = 0xFFFFFFFFu;
constexpr int32_t huge_count = 0x7FFFFFFF;

// Every counted chunk, each claiming 0x7FFFFFFF records in a payload of a few
// bytes.
Bytes counted_chunks()
{
    return cat(chunk(0x0907, i32(huge_count), str("n"), str("e")),
               chunk(0x1005, i32(huge_count), zeros(12)),
               chunk(0x1006, i32(huge_count), zeros(24)),
               chunk(0x1008, i32(huge_count), zeros(9)),
               chunk(0x1009, i16(0x7FFF), str("m"), i32(huge_count), i32(1)),
               chunk(0x1012, i32(huge_count), zeros(8), i8(0), i16(0), i32(huge_count), zeros(12)));
}

Bytes one_kib(Bytes file)
{
    file.resize(1024, 0xEE);
    return file;
}

// The counted chunks at the top level and inside a member, in a wrapper and
// a mesh list that claim 4 GiB; then a decoded chunk that claims 4 GiB.
const Bytes hostile_files[] = {
    one_kib(cat(chunk_sized(0x7777, huge_size), counted_chunks(),
                chunk_sized(0x0910, huge_size, chunk_sized(0, huge_size - 8, counted_chunks())))),
    one_kib(cat(counted_chunks(), chunk_sized(0x1012, huge_size, i32(1), zeros(11), i32(huge_count)))),
};

// The peak resident memory of one run, in KiB, as /usr/bin/time sees it: a
// process started from this one would carry this one's peak across its exec.
[[maybe_unused]] long peak_rss_kib(const char* program, const std::string& path)
{
    const std::string report = write_temp_file("rss.txt", {});
    DumpRun run = run_program("/usr/bin/time", {"-f", "%M", "-o", report, program, path});
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    return run.status == 0 ? kib : -1;
}

TEST(HostileInput, GigabyteClaimsEndPromptlyInLittleMemory)
{
    for (const char* program : {OBJECT_DUMP_EXE, MODEL_DUMP_EXE}) {
        for (const Bytes& file : hostile_files) {
            const std::string path = write_temp_file("hostile", file);
            DumpRun run = run_program(program, {path});
            EXPECT_EQ(run.status, 0) << program;
            EXPECT_EQ(run.errors, "") << program;
            EXPECT_EQ(run.output.compare(run.output.rfind('\n', run.output.size() - 2) + 1, 13, "Full size is "), 0)
                << program;
            EXPECT_LT(run.seconds, 5.0) << program;
#if !defined(DUMPERS_SANITIZED) && !defined(DUMPERS_WINDOWS_TARGET) // the sanitizers' or wine's memory would count too
            const long kib = peak_rss_kib(program, path);
            EXPECT_GT(kib, 0) << program;
            EXPECT_LT(kib, 16 * 1024) << program;
#endif
        }
    }
}

// Cut anywhere, a file still ends its walk with the full-size line.
TEST(HostileInput, EveryTruncationEndsWithTheFullSizeLine)
{
#ifdef DUMPERS_WINDOWS_TARGET
    GTEST_SKIP() << "a thousand wine starts; the walk is the same code on both platforms";
#endif
    struct Sample {
        const char* program;
        Bytes file;
    };
    for (const Sample& sample : {Sample{OBJECT_DUMP_EXE, sample_object()}, Sample{MODEL_DUMP_EXE, sample_model()}}) {
        for (size_t length = 0; length <= sample.file.size(); ++length) {
            Bytes cut(sample.file.begin(), sample.file.begin() + static_cast<std::ptrdiff_t>(length));
            DumpRun run = run_program(sample.program, {write_temp_file("cut", cut)});
            ASSERT_EQ(run.status, 0) << sample.program << " cut at " << length;
            ASSERT_EQ(run.errors, "") << sample.program << " cut at " << length;
            size_t last_line = run.output.rfind('\n', run.output.size() - 2) + 1;
            ASSERT_EQ(run.output.compare(last_line, 13, "Full size is "), 0) << sample.program << " cut at " << length;
        }
    }
}

// Output that cannot be written is a failure, said once on standard error.
TEST(HostileInput, UnwritableOutputFails)
{
    const std::string sample = write_temp_file("sample", sample_object());
    struct Expectation {
        const char* program;
        std::vector<std::string> args;
        const char* message;
    };
    const Expectation cases[] = {
        {OBJECT_DUMP_EXE, {sample}, "OBJ parser: cannot write the output.\n"},
        {MODEL_DUMP_EXE, {sample}, "OGF parser: cannot write the output.\n"},
        {OBJECT_DUMP_EXE, {}, "OBJ parser: cannot write the output.\n"},
    };
    for (const Expectation& c : cases) {
        DumpRun run = run_program(c.program, c.args, "/dev/full");
        EXPECT_EQ(run.errors, c.message) << c.program;
        EXPECT_EQ(run.status, 1) << c.program;
    }
}

} // namespace
