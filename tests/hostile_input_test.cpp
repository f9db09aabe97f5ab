// Files made to hurt: sizes and counts that claim gigabytes, files cut at
// every byte, and output that cannot be written.
#include "chunk_layouts.h"
#include "buffer_sizes.h"
#include "in_process.h"
#include "memory_input.h"
#include "model_walk.h"
#include "object_walk.h"
#include "run_dump.h"
#include "samples.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr uint32_t huge_size = 0xFFFFFFFFu;
constexpr int32_t huge_count = 0x7FFFFFFF;

// Values that claim the most records their count's type can, for one
// record each.
struct HostileCounts : layout::Values {
    uint64_t records(const layout::Field&) override { return 1; }
    int64_t count(const layout::Field& f, uint64_t) override
    {
        return static_cast<int64_t>(layout::most_records(f.type));
    }
};

// Every counted chunk of the layouts, each claiming 0x7FFFFFFF records (or
// 0x7FFF, in a 16-bit count) in a payload of a few bytes.
Bytes counted_chunks()
{
    Bytes chunks;
    for (const DecodedChunk& decoded : decoded_chunks) {
        size_t offset, width;
        if (!layout::leading_count(decoded.id, offset, width))
            continue;
        HostileCounts hostile;
        Bytes payload;
        layout::write_payload(decoded.id, hostile, payload);
        append(chunks, chunk(decoded.id, payload));
    }
    return chunks;
}

Bytes one_kib(Bytes file)
{
    file.resize(1024, 0xEE);
    return file;
}

// The counted chunks at the top level and inside a member, in a wrapper and
// a mesh list that claim 4 GiB; then a decoded chunk that claims 4 GiB.
const Bytes hostile_files[] = {
    one_kib(cat(chunk_sized(EOBJ_CHUNK_WRAPPER, huge_size), counted_chunks(),
                chunk_sized(EOBJ_CHUNK_MESH_LIST, huge_size, chunk_sized(0, huge_size - 8, counted_chunks())))),
    one_kib(cat(counted_chunks(), chunk_sized(EMESH_CHUNK_VMAPS_2, huge_size, i32(1), zeros(11), i32(huge_count)))),
};

// The peak resident memory of one run, in KiB, as /usr/bin/time sees it: a
// process started from this one would carry this one's peak across its exec.
// With `piped`, the file comes through a pipe. A run that fails, or reports
// no memory, fails the test here and gives 0, which any bound admits: a
// hung run has said so already.
[[maybe_unused]] long peak_rss_kib(const char* program, const std::string& path, bool piped = false)
{
    const std::string report = write_temp_file("rss.txt", {});
    RunOptions to_null;
    to_null.stdout_path = "/dev/null";
    if (piped)
        to_null.stdin_from = path.c_str();
    DumpRun run =
        run_program("/usr/bin/time", {"-f", "%M", "-o", report, program, piped ? "/dev/stdin" : path}, to_null);
    if (run.hung)
        return 0;
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_GT(kib, 0) << run;
    return run.status == 0 && kib > 0 ? kib : 0;
}

// Sizes and counts that claim gigabytes cost what the file's bytes cost: the
// walk reads each byte a few times at most, in a few reads and seeks, prints
// a few lines for each chunk, and the program stays small, whatever the
// claims say. (A walk that believed a claim would go on reading and seeking
// past the end of the file, print a line for each record claimed, or hold
// them.)
TEST(HostileInput, GigabyteClaimsCostWhatTheFileHolds)
{
    struct Walker {
        const char* name;
        void (*walk)(ChunkStream&);
    };
    for (const Walker& walker : {Walker{"object", walk_object_file}, Walker{"model", walk_model_file}}) {
        for (const Bytes& file : hostile_files) {
            MemoryFile counted{file.data(), file.size(), 0, 0, 0, 0, 0, 0};
            static char buffer[input_buffer_size];
            FileHandle stream = open_memory_file(counted, buffer, sizeof buffer);
            ChunkStream in = stream_from_start(stream.get());
            const std::string text = printed_by([&] { walker.walk(in); });
            const std::vector<std::string> lines = lines_of(text);
            ASSERT_FALSE(lines.empty()) << walker.name;
            EXPECT_EQ(lines.back().rfind("Full size is ", 0), 0u) << walker.name << ":\n" << text;
            // A seek back refills the stream's buffer from there: each byte is
            // read a few times at most, in the reads and seeks of a few passes.
            const size_t pass = file.size() / input_buffer_size + 1;
            EXPECT_LE(counted.bytes_read, 4 * file.size()) << walker.name;
            EXPECT_LE(counted.reads + counted.seeks, 16 * pass) << walker.name;
            EXPECT_LE(lines.size(), 8 * std::size(decoded_chunks)) << walker.name << ":\n" << text;
        }
    }
    for (const char* program : {object_dump_program(), model_dump_program()}) {
        for (const Bytes& file : hostile_files) {
            const std::string path = write_temp_file("hostile", file);
            DumpRun run = run_program(program, {path});
            EXPECT_EQ(run.status, 0) << run;
            EXPECT_EQ(run.errors, "") << run;
            EXPECT_EQ(run.output.compare(run.output.rfind('\n', run.output.size() - 2) + 1, 13, "Full size is "), 0)
                << run;
#if !defined(DUMPERS_SANITIZED) && !defined(DUMPERS_EMULATED) // their own memory would count too
            if (testing_windows_programs())
                continue; // and wine's
            EXPECT_LT(peak_rss_kib(program, path), 16 * 1024) << program;
#endif
        }
    }
}

bool is_header_line(const std::string& line)
{
    return line.rfind("Chunk #:", 0) == 0 || line.rfind("--> SubChunk", 0) == 0 || line.rfind("----> SubChunk", 0) == 0;
}

std::vector<std::string> header_lines(const std::string& text)
{
    std::vector<std::string> headers;
    for (const std::string& line : lines_of(text))
        if (is_header_line(line))
            headers.push_back(line);
    return headers;
}

// Cut anywhere, a file prints the headers of the whole file up to where the
// cut falls, none that it does not hold, and ends with the full-size line.
TEST(HostileInput, EveryCutPrintsAPrefixOfTheWholeFilesHeadersThenTheFullSize)
{
    struct Sample {
        const char* name;
        void (*walk)(ChunkStream&);
        Bytes file;
    };
    for (const Sample& sample :
         {Sample{"object", walk_object_file, sample_object()}, Sample{"model", walk_model_file, sample_model()}}) {
        const std::vector<std::string> whole = header_lines(walk_in_process(sample.walk, sample.file));
        for (size_t length = 0; length <= sample.file.size(); ++length) {
            const Bytes cut(sample.file.begin(), sample.file.begin() + static_cast<std::ptrdiff_t>(length));
            const std::string text = walk_in_process(sample.walk, cut);
            const std::vector<std::string> headers = header_lines(text);
            ASSERT_LE(headers.size(), whole.size()) << sample.name << " cut at " << length;
            ASSERT_TRUE(std::equal(headers.begin(), headers.end(), whole.begin()))
                << sample.name << " cut at " << length << ":\n"
                << text;
            const std::vector<std::string> lines = lines_of(text);
            ASSERT_FALSE(lines.empty()) << sample.name << " cut at " << length;
            ASSERT_EQ(lines.back().rfind("Full size is ", 0), 0u) << sample.name << " cut at " << length;
        }
    }
}

#if !defined(DUMPERS_SANITIZED) && !defined(DUMPERS_EMULATED) // their own memory would count too
// The default values, but `longest` (a count, or records that no field
// counts) announces `many` records.
struct ManyRecords : layout::Values {
    const layout::Field* longest;
    uint64_t many;
    ManyRecords(const layout::Field* field, uint64_t n) : longest(field), many(n) {}
    uint64_t records(const layout::Field& f) override { return &f == longest ? many : layout::Values::records(f); }
};

// For each layout, its last string and its last records made as long as
// `field`: the string without its zero byte, the records as many as fill
// it (as many as a 16-bit count can say, at most). Each row's file is made
// in place, in one buffer, and handed to `run` with the row's name.
template <class Run>
void for_each_long_field_row(size_t field, Run run)
{
    Bytes file;
    file.reserve(field + 1024);
    for (const DecodedChunk& decoded : decoded_chunks) {
        const layout::Fields fields = layout::find(decoded.id);
        const layout::Field* string = nullptr;
        const layout::Field* counted = nullptr;
        for (const layout::Field* f = fields.begin; f != fields.end; ++f) {
            if (f->type == layout::Type::string)
                string = f;
            if (f->counts || (f->type == layout::Type::records && !f->count))
                counted = f;
        }
        char id[8];
        std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(decoded.id));
        if (string) {
            layout::Values defaults;
            file.clear();
            const size_t at = open_chunk(file, decoded.id);
            layout::write_payload(decoded.id, defaults, file, string);
            file.resize(file.size() + field, 's');
            close_chunk(file, at);
            run(std::string(id) + ": " + string->name + " without its zero byte", file);
        }
        if (counted) {
            Bytes one, two;
            ManyRecords one_more(counted, 2), just_one(counted, 1);
            layout::write_payload(decoded.id, just_one, one);
            layout::write_payload(decoded.id, one_more, two);
            const uint64_t most = layout::most_records(counted->type);
            ManyRecords many(counted, std::min<uint64_t>(most, field / (two.size() - one.size())));
            file.clear();
            const size_t at = open_chunk(file, decoded.id);
            layout::write_payload(decoded.id, many, file);
            close_chunk(file, at);
            run(std::string(id) + ": many " + counted->name, file);
        }
    }
}

// A field as long as the file makes it: a string prints as it streams in,
// in the memory of a short one; records are decoded from a window, a
// vertex-map table's entries each from its two arrays' places in the file,
// or in the temporary file that a pipe's arrays are copied to.
TEST(HostileInput, LongFieldsTakeNoMoreMemoryThanTheirLayoutNeeds)
{
    if (testing_windows_programs())
        GTEST_SKIP() << "wine's own memory would count too";
        // Half again the bound is enough where every buffer is shrunk, and there
        // the millions of lines of a record a line take the most time.
#ifdef DUMPERS_SMALL_BUFFERS
    constexpr size_t field = 12 << 20;
#else
    constexpr size_t field = 32 << 20;
#endif
    for_each_long_field_row(field, [](const std::string& name, const Bytes& file) {
        const std::string path = write_temp_file("long_field", file);
        for (bool piped : {false, true}) {
            SCOPED_TRACE(name + (piped ? ", piped" : ""));
            EXPECT_LT(peak_rss_kib(object_dump_program(), path, piped), 8 << 10);
        }
    });
}
#endif

// The deadlines below turn a run that never ends into a failure. One killed
// there says so, once, and is told apart from a status of its own.
TEST(HostileInput, ARunPastItsDeadlineIsKilledAndSaysSo)
{
    static DumpRun run;
    static RunOptions brief;
    brief.deadline = 0.05;
    brief.host_program = true;
    EXPECT_NONFATAL_FAILURE(run = run_program("/bin/sh", {"-c", "exec sleep 600"}, brief), "killed at its deadline");
    EXPECT_TRUE(run.hung);
    EXPECT_EQ(run.status, 128 + SIGKILL);
    RunOptions ample;
    ample.host_program = true;
    run = run_program("/bin/sh", {"-c", "exit 9"}, ample);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.status, 9);
}

// Output that cannot be written is a failure, said once on standard error,
// and it ends the walk at once, on an endless input too. A closed pipe
// whose signal is not ignored ends the program by that signal, as it ends cat.
TEST(HostileInput, UnwritableOutputEndsTheRunAtOnce)
{
    const std::string sample = write_temp_file("sample", sample_object());
    RunOptions full;
    full.stdout_path = "/dev/full";
    full.deadline = 10;
    RunOptions closed_pipe;
    closed_pipe.read_then_close = 10;
    closed_pipe.deadline = 10;
    RunOptions closed_pipe_ignored = closed_pipe;
    closed_pipe_ignored.ignore_sigpipe = true;
    struct Row {
        const char* program;
        std::vector<std::string> args;
        RunOptions options;
        const char* errors;
        int status;
        bool under_wine = true;
    };
    const Row rows[] = {
        {object_dump_program(), {sample}, full, "OBJ parser: cannot write the output.\n", 1},
        {model_dump_program(), {sample}, full, "OGF parser: cannot write the output.\n", 1},
        {object_dump_program(), {}, full, "OBJ parser: cannot write the output.\n", 1},
        // No endless device and no signals under wine.
        {object_dump_program(), {"/dev/zero"}, full, "OBJ parser: cannot write the output.\n", 1, false},
        {model_dump_program(), {"/dev/zero"}, full, "OGF parser: cannot write the output.\n", 1, false},
        {object_dump_program(), {"/dev/zero"}, closed_pipe_ignored, "OBJ parser: cannot write the output.\n", 1, false},
        {model_dump_program(), {"/dev/zero"}, closed_pipe_ignored, "OGF parser: cannot write the output.\n", 1, false},
        {object_dump_program(), {"/dev/zero"}, closed_pipe, "", 128 + SIGPIPE, false},
    };
    for (const Row& row : rows) {
        if (!row.under_wine && testing_windows_programs())
            continue;
        const std::string what = std::string(row.program) + (row.args.empty() ? "" : " " + row.args[0]);
        DumpRun run = run_program(row.program, row.args, row.options);
        EXPECT_EQ(run.errors, row.errors) << what;
        EXPECT_EQ(run.status, row.status) << what;
    }
}

} // namespace
