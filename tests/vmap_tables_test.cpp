// Vertex-map tables too long for the payload's window: read from their two
// places in a file, copied first to a temporary file from a pipe, and the
// same lines either way, whole, cut short by the file's end, or left
// unwritten partway; and what a pipe's table does where it cannot be kept.
#include "buffer_sizes.h"
#include "in_process.h"
#include "memory_input.h"
#include "object_walk.h"
#include "run_dump.h"
#include "temporary_file_in_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

float first_of(int32_t i) { return static_cast<float>(i % 4096) / 4096.0f - 0.25f; }
float second_of(int32_t i) { return 1.0f - static_cast<float>(i % 1024) / 1024.0f; }
int32_t unk0_of(int32_t i) { return 7 * i - 1000; }

// One table: its header, its pairs, its values, then a third array unless it
// is table 0.
Bytes table(int16_t tmap, int32_t cnt, bool third_array)
{
    Bytes out = cat(Bytes(8, 0xCC), i8(-1), i16(tmap), i32(cnt));
    out.reserve(out.size() + (third_array ? 16 : 12) * static_cast<size_t>(cnt));
    for (int32_t i = 0; i < cnt; ++i) {
        put_f32(out, first_of(i));
        put_f32(out, second_of(i));
    }
    for (int32_t i = 0; i < cnt; ++i)
        put_le(out, static_cast<uint32_t>(unk0_of(i)), 4);
    if (third_array)
        out.resize(out.size() + 4 * static_cast<size_t>(cnt), 0xDD);
    return out;
}

std::string printf_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_line(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

// What a table prints, as glibc's printf prints it; its header line alone
// when `entries` is false.
std::string table_lines(int16_t tmap, int32_t tables, int32_t cnt, bool entries = true)
{
    std::string text = printf_line(" tmap %d of %d, cnt = %d, unk = -1\n", tmap, tables, cnt);
    for (int32_t i = 0; entries && i < cnt; ++i)
        text += printf_line("%05d uv %f %f unk0 %d\n", i, static_cast<double>(first_of(i)),
                            static_cast<double>(second_of(i)), unk0_of(i));
    return text;
}

// Under the sanitizers every entry costs many times what it costs
// otherwise, and on small buffers a few hundred entries already cross the
// window and many runs: there the long tables are shorter, and still take
// the same paths.
#if defined(DUMPERS_SANITIZED) || defined(DUMPERS_SMALL_BUFFERS)
constexpr bool shortened = true;
#else
constexpr bool shortened = false;
#endif
constexpr int32_t runs(size_t n) { return static_cast<int32_t>(n * table_run); }

// Three tables in one chunk: one that spans several runs, one short enough to be decoded in place, and one with its
// third array, which spans two. The first's arrays are more than the 64 KiB that a file-size limit below leaves its
// spool.
constexpr int32_t long_cnt = shortened ? runs(2) + 8000 : 200000;
constexpr int32_t short_cnt = 100;
constexpr int32_t last_cnt = shortened ? runs(1) + 100 : 70000;
static_assert(12 * size_t{last_cnt} > window_size, "the long tables are read from their two places");

Bytes three_tables()
{
    return chunk(EMESH_CHUNK_VMAPS_2, i32(3), table(0, long_cnt, false), table(1, short_cnt, true),
                 table(2, last_cnt, true));
}

std::string chunk_lines_of(size_t payload, int32_t tables)
{
    return printf_line("Chunk #:0x00001012, size is 0x%08zX (%zu)\n", payload, payload) +
        printf_line(" + 0x1012 EMESH_CHUNK_VMAPS_2: tables=%d\n", tables);
}

std::string chunk_lines(size_t payload) { return chunk_lines_of(payload, 3); }

std::string full_size_line(size_t full_size)
{
    return printf_line("Full size is 0x%08zX (%zu)\n", full_size, full_size);
}

std::string short_payload_line(size_t file_end)
{
    return printf_line("OBJ parser: payload of chunk 0x1012 ends inside a field at offset 0x%08zX.\n", file_end);
}

// The file at `path` read through a named pipe.
std::string from_pipe(const std::string& path)
{
    const std::string fifo = write_temp_file("fifo", {});
    std::filesystem::remove(fifo);
    if (mkfifo(fifo.c_str(), 0600) != 0)
        return "cannot make a named pipe";
    RunOptions options;
    options.stdin_from = path.c_str();
    options.fifo = fifo.c_str();
    DumpRun run = run_program(object_dump_program(), {fifo}, options);
    EXPECT_EQ(run.status, 0);
    std::filesystem::remove(fifo);
    return run.output;
}

std::string by_path(const std::string& path)
{
    DumpRun run = run_program(object_dump_program(), {path});
    EXPECT_EQ(run.status, 0);
    return run.output;
}

const std::string banner = "OBJ parse [20100314]\n";

TEST(LongVMapTables, PrintTheSameFromAFileAndFromAPipe)
{
    const Bytes file = three_tables();
    const std::string expected = chunk_lines(file.size() - 8) + table_lines(0, 3, long_cnt) +
        table_lines(1, 3, short_cnt) + table_lines(2, 3, last_cnt) + full_size_line(file.size());
    EXPECT_EQ(walk_in_process(walk_object_file, file), expected);
    EXPECT_EQ(walk_in_process(walk_object_file, file, false), expected);
    const std::string path = write_temp_file("tables.object", file);
    EXPECT_EQ(by_path(path), banner + expected);
    EXPECT_EQ(from_pipe(path), banner + expected);
}

// A file that ends inside a table's arrays prints the table's header line and
// none of its entries; one that ends inside a third array has printed every
// entry. Either way the short-payload line names the file's end.
TEST(LongVMapTables, CutShortPrintTheHeaderThenTheShortPayloadLine)
{
    const Bytes file = three_tables();
    const size_t table_0 = 8 + 4;
    const size_t table_1 = table_0 + 15 + 12 * size_t{long_cnt};
    const size_t table_2 = table_1 + 15 + 16 * size_t{short_cnt};
    const std::string before_2 = table_lines(0, 3, long_cnt) + table_lines(1, 3, short_cnt);
    struct Row {
        const char* name;
        size_t length;
        std::string tables;
    };
    const Row rows[] = {
        {"inside table 0's pairs", table_0 + 15 + 100, table_lines(0, 3, long_cnt, false)},
        {"one byte short of table 0's values", table_1 - 1, table_lines(0, 3, long_cnt, false)},
        {"inside table 2's values", table_2 + 15 + 8 * size_t{last_cnt} + 6,
         before_2 + table_lines(2, 3, last_cnt, false)},
        {"inside table 2's third array", file.size() - 1, before_2 + table_lines(2, 3, last_cnt)},
    };
    for (const Row& row : rows) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(row.length));
        const std::string expected =
            chunk_lines(file.size() - 8) + row.tables + short_payload_line(row.length) + full_size_line(file.size());
        EXPECT_EQ(walk_in_process(walk_object_file, cut), expected) << row.name;
        EXPECT_EQ(walk_in_process(walk_object_file, cut, false), expected) << row.name;
        const std::string path = write_temp_file("cut.object", cut);
        EXPECT_EQ(by_path(path), banner + expected) << row.name;
        EXPECT_EQ(from_pipe(path), banner + expected) << row.name;
    }
}

// A file that another program cuts short while a table is read from its two
// places: whatever seek the cut comes at, the entries of the runs read until
// then print, then the short-payload line, which names where the file now
// ends; a cut after the table's last read leaves it whole. Some cut falls
// between two runs. The file is cut past what the payload's window has read
// ahead, inside the pairs.
TEST(LongVMapTables, AFileCutShortWhileATableIsReadPrintsTheRunsReadThenTheShortPayloadLine)
{
    constexpr int32_t cnt = (shortened ? std::max(runs(2), static_cast<int32_t>(window_size / 8)) : runs(3)) + 5;
    const Bytes file = chunk(EMESH_CHUNK_VMAPS_2, i32(1), table(0, cnt, false));
    const size_t cut_to = 8 + window_size + 8;
    ASSERT_LT(cut_to, 8 + 4 + 15 + 8 * size_t{cnt}) << "the cut falls inside the pairs";
    const std::string whole = chunk_lines_of(file.size() - 8, 1) + table_lines(0, 1, cnt);
    const std::string tail = short_payload_line(cut_to) + full_size_line(file.size());
    bool cut_between_runs = false;
    for (unsigned seek = 1; seek <= 32; ++seek) {
        MemoryFile memory{file.data(), file.size(), 0, 0, 0, 0, 0, 0};
        FileHandle stream = open_memory_file(memory);
        ChunkStream in = stream_from_start(stream.get());
        memory.seeks = 0;
        memory.shrink_at = seek;
        memory.shrink_to = cut_to;
        const std::string text = printed_by([&] { walk_object_file(in); });
        if (text == whole + full_size_line(file.size()))
            break; // the walk seeks fewer times: no cut, nor at any later seek
        ASSERT_GE(text.size(), tail.size()) << "cut at seek " << seek;
        const std::string printed = text.substr(0, text.size() - tail.size());
        EXPECT_EQ(text.substr(printed.size()), tail) << "cut at seek " << seek;
        EXPECT_EQ(whole.compare(0, printed.size(), printed), 0) << "cut at seek " << seek;
        const size_t entries = lines_of(printed).size() - 3;
        EXPECT_EQ(entries % table_run, 0u) << "cut at seek " << seek;
        cut_between_runs = cut_between_runs || entries > 0;
    }
    EXPECT_TRUE(cut_between_runs);
}

// A pipe's table read back from its temporary file, which fails partway:
// the runs read back print, and the one line counts the bytes of the entries
// that did not.
TEST(LongVMapTables, ATableThatCannotBeReadBackSaysHowMuchDidNotPrint)
{
    constexpr int32_t cnt = runs(shortened ? 2 : 3) + 5;
    const Bytes file = chunk(EMESH_CHUNK_VMAPS_2, i32(1), table(0, cnt, false));
    ASSERT_GT(12 * size_t{cnt}, window_size) << "the arrays are copied first";
    const std::string whole = table_lines(0, 1, cnt);
    size_t two_runs = 0; // the table's header line and its first two runs' entries
    for (size_t line = 0; line < 1 + 2 * table_run; ++line)
        two_runs = whole.find('\n', two_runs) + 1;
    temporary_reads_fail_after = 2 * 12 * table_run;
    const std::string text = walk_in_process(walk_object_file, file, false);
    temporary_reads_fail_after = SIZE_MAX;
    const std::string printed = chunk_lines_of(file.size() - 8, 1) + whole.substr(0, two_runs);
    ASSERT_TRUE(text.compare(0, printed.size(), printed) == 0) << "the first two runs print";
    EXPECT_EQ(
        text.substr(printed.size()),
        printf_line("OBJ parser: the %zu bytes of a table's arrays in chunk 0x1012 at offset 0x0000001B could not "
                    "be kept.\n",
                    12 * (size_t{cnt} - 2 * table_run)) +
            full_size_line(file.size()));
}

// Cut anywhere, and behind a mesh list's member, a file prints the same
// whether its tables are read from their two places or copied first.
TEST(LongVMapTables, EveryCutPrintsTheSameFromAFileAndFromAPipe)
{
    const Bytes file =
        mesh_list(member(0, chunk(EMESH_CHUNK_VMAPS_2, i32(2), table(4, 6000, false), table(5, 6000, true)),
                         chunk(EMESH_CHUNK_SG, zeros(8))));
    for (size_t length = 0; length <= file.size(); length += 997) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_EQ(walk_in_process(walk_object_file, cut), walk_in_process(walk_object_file, cut, false))
            << "cut at " << length;
    }
}

// A table of 357,913,940 entries, its arrays a hole in a sparse file: output
// that fails ends the run at once, inside the table, rather than after
// formatting every entry.
TEST(LongVMapTables, UnwritableOutputEndsTheRunInsideATable)
{
    constexpr uint32_t cnt = (0xFFFFFFFFu - 4 - 15) / 12;
    const std::string path = write_temp_file(
        "sparse_table.object", chunk_sized(EMESH_CHUNK_VMAPS_2, 4 + 15 + 12 * cnt, i32(1), zeros(11), u32(cnt)));
    std::filesystem::resize_file(path, 8 + 4 + 15 + 12 * uintmax_t{cnt});
    RunOptions full;
    full.stdout_path = "/dev/full";
    full.deadline = 10;
    std::vector<RunOptions> outputs = {full};
    if (!testing_windows_programs()) { // no signals there
        RunOptions closed_pipe_ignored;
        closed_pipe_ignored.read_then_close = 10;
        closed_pipe_ignored.ignore_sigpipe = true;
        closed_pipe_ignored.deadline = 10;
        outputs.push_back(closed_pipe_ignored);
    }
    for (const RunOptions& options : outputs) {
        DumpRun run = run_program(object_dump_program(), {path}, options);
        EXPECT_EQ(run.errors, "OBJ parser: cannot write the output.\n");
        EXPECT_EQ(run.status, 1);
    }
}

// Why the tests of a pipe's spool below do not run under wine.
constexpr const char* posix_alone =
    "the temporary folder is $TMPDIR's on POSIX systems alone; no /dev/stdin under wine";

// What `sh_command` prints with the file at `path` on its standard input;
// the program is `$dump`, the folder given to the command `$dir`.
DumpRun piped_through_sh(const std::string& path, const std::string& dir, const std::string& sh_command)
{
    RunOptions options;
    options.stdin_from = path.c_str();
    options.host_program = true;
    return run_program(
        "/bin/sh", {"-c", "dump='" + launched(object_dump_program()) + "'; dir=" + dir + "; " + sh_command}, options);
}

// From a pipe a long table's arrays are copied to a temporary file first.
// Where no file can be made, or one fills up midway, one line says so in
// place of the entries; the chunk's later tables and the rest of the walk
// still print, and the run ends with status 1, since its dump lacks them.
TEST(LongVMapTables, ATableThatCannotBeKeptIsPassedOverAndFailsTheRun)
{
    if (testing_windows_programs())
        GTEST_SKIP() << posix_alone;
    // The second table's 96 bytes of arrays fit any payload window, the
    // smallest build's included: they are decoded in place.
    const Bytes file = cat(chunk(EMESH_CHUNK_VMAPS_2, i32(2), table(0, long_cnt, false), table(1, 8, true)),
                           chunk(EMESH_CHUNK_SG, zeros(8)));
    const std::string path = write_temp_file("unkept.object", file);
    const std::string missing = write_temp_file("not_a_folder", {}) + "/missing";
    const std::string expected = banner + chunk_lines_of(file.size() - 8 - 16, 2) + table_lines(0, 2, long_cnt, false) +
        printf_line("OBJ parser: the %d bytes of a table's arrays in chunk 0x1012 at offset 0x0000001B could not be "
                    "kept.\n",
                    12 * long_cnt) +
        table_lines(1, 2, 8) +
        "Chunk #:0x00001013, size is 0x00000008 (8)\n"
        " + 0x1013 EMESH_CHUNK_SG: elements=2\n" +
        full_size_line(file.size());
    struct Row {
        const char* name;
        std::string command;
    };
    const Row rows[] = {
        {"a missing folder", "TMPDIR=" + missing + " exec $dump /dev/stdin"},
        {"a read-only folder", "TMPDIR=/proc exec $dump /dev/stdin"},
        // 64 blocks of 512 or 1,024 bytes, as the shell counts them: the
        // write that passes them fails, and the program is not ended by the
        // signal the limit sends.
        {"a file that fills up midway", "ulimit -f 64 && exec $dump /dev/stdin"},
    };
    for (const Row& row : rows) {
        DumpRun run = piped_through_sh(path, "", row.command);
        EXPECT_EQ(run.output, expected) << row.name;
        EXPECT_EQ(run.errors, "") << row.name;
        EXPECT_EQ(run.status, 1) << row.name;
    }
}

// Before a pipe's table is copied, the lines made so far are written: output
// that cannot be written ends the run there, with the arrays still unread
// in the pipe rather than copied for nothing. So does output that a
// file-size limit stops, with the one line and status 1.
TEST(LongVMapTables, DeadOutputEndsTheRunBeforeAPipesTableIsCopied)
{
    if (testing_windows_programs())
        GTEST_SKIP() << posix_alone;
    const Bytes file = chunk(EMESH_CHUNK_VMAPS_2, i32(1), table(0, shortened ? 1 << 17 : 1 << 20, false));
    const std::string path = write_temp_file("dead_output.object", file);
    // The program has taken no more than its stream's buffer and the
    // payload's window hold, and the header: a quarter of this.
    const size_t taken_at_most = 4 * (input_buffer_size + window_size);
    ASSERT_GT(file.size(), 2 * taken_at_most);
    const std::string dir = write_temp_file("dead_output_folder", {});
    std::filesystem::remove(dir);
    std::filesystem::create_directory(dir);
    // What the program left in the pipe is counted after it ends.
    DumpRun full = piped_through_sh(path, dir, "$dump /dev/stdin >/dev/full; echo $?; wc -c");
    EXPECT_EQ(full.errors, "OBJ parser: cannot write the output.\n");
    const size_t newline = full.output.find('\n');
    ASSERT_NE(newline, std::string::npos) << full.output;
    EXPECT_EQ(full.output.substr(0, newline), "1");
    EXPECT_GT(std::stoull(full.output.substr(newline + 1)), file.size() - taken_at_most) << "bytes left in the pipe";

    DumpRun limited = piped_through_sh(path, dir, "ulimit -f 64 && exec $dump " + path + " >$dir/out");
    EXPECT_EQ(limited.errors, "OBJ parser: cannot write the output.\n");
    EXPECT_EQ(limited.status, 1);
}

// The copy leaves no file behind in the temporary folder: not after a run,
// and not after a run killed while it copies.
TEST(LongVMapTables, APipesTableLeavesNoFileBehind)
{
    if (testing_windows_programs())
        GTEST_SKIP() << posix_alone;
    const std::string path = write_temp_file("spooled.object", three_tables());
    // Half of its arrays are more than a pipe, the stream's buffer and the
    // payload's window hold together.
    const std::string one_table =
        write_temp_file("one_table.object", chunk(EMESH_CHUNK_VMAPS_2, i32(1), table(0, 1 << 16, false)));
    const std::string dir = write_temp_file("spool_folder", {});
    std::filesystem::remove(dir);
    std::filesystem::create_directory(dir);
    const std::string fifo = write_temp_file("spool_fifo", {});
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string whole = "TMPDIR=$dir $dump /dev/stdin >/dev/null; echo $?; ls -A $dir";
    // Half of that table's arrays are written to a named pipe that the
    // program reads, and the pipe stays open: once they are written, all but
    // what the pipe holds has been taken, and the copy is under way, when the
    // program is killed. Nothing waits on the clock.
    const std::string killed = "TMPDIR=$dir $dump " + fifo + " >/dev/null & pid=$!; { head -c " +
        std::to_string(6 << 16) + "; kill -9 $pid; } >" + fifo + "; wait $pid; echo $?; ls -A $dir";
    EXPECT_EQ(piped_through_sh(path, dir, whole).output, "0\n");
    EXPECT_EQ(piped_through_sh(one_table, dir, killed).output, "137\n");
}

} // namespace
