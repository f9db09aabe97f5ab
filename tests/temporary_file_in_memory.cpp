/*
 * Backs a stdio stream with a growing byte vector through fopencookie, so reads, writes and seeks
 * on the FILE reach the callbacks here. Each open makes its own MemorySpool, passed to them as the
 * cookie and freed on close, while one global read limit applies to every spool.
 */
#include "temporary_file_in_memory.h"

#include "temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

size_t temporary_reads_fail_after = SIZE_MAX;

namespace {

struct MemorySpool {
    std::vector<char> bytes;
    size_t pos = 0;
    // Total over all reads; seeking back does not lower it.
    size_t read_back = 0;
};

ssize_t read_spool(void* cookie, char* out, size_t n)
{
    MemorySpool& spool = *static_cast<MemorySpool*>(cookie);
    if (spool.read_back >= temporary_reads_fail_after) {
        errno = EIO;
        return -1;
    }
    // A seek may leave pos past the end: that reads as end of file, and the subtraction cannot
    // wrap.
    size_t step = spool.pos >= spool.bytes.size() ? 0 : std::min(n, spool.bytes.size() - spool.pos);
    // With a limit of 100 and 90 read back, a 64-byte request yields 10; the next fails.
    step = std::min(step, temporary_reads_fail_after - spool.read_back);
    std::memcpy(out, spool.bytes.data() + spool.pos, step);
    spool.pos += step;
    spool.read_back += step;
    return static_cast<ssize_t>(step);
}

ssize_t write_spool(void* cookie, const char* in, size_t n)
{
    MemorySpool& spool = *static_cast<MemorySpool*>(cookie);
    // Grows only past the end, zero-filling any gap a seek left.
    if (spool.bytes.size() < spool.pos + n)
        spool.bytes.resize(spool.pos + n);
    std::memcpy(spool.bytes.data() + spool.pos, in, n);
    spool.pos += n;
    return static_cast<ssize_t>(n);
}

int seek_spool(void* cookie, off64_t* offset, int whence)
{
    MemorySpool& spool = *static_cast<MemorySpool*>(cookie);
    const off64_t from = whence == SEEK_SET ? 0
        : whence == SEEK_CUR                ? static_cast<off64_t>(spool.pos)
                                            : static_cast<off64_t>(spool.bytes.size());
    if (from + *offset < 0)
        return -1;
    spool.pos = static_cast<size_t>(from + *offset);
    *offset = static_cast<off64_t>(spool.pos);
    return 0;
}

int close_spool(void* cookie)
{
    delete static_cast<MemorySpool*>(cookie);
    return 0;
}

} // namespace

FileHandle open_temporary_file()
{
    MemorySpool* spool = new MemorySpool;
    FILE* file = fopencookie(spool, "w+b", cookie_io_functions_t{read_spool, write_spool, seek_spool, close_spool});
    if (!file) {
        // No stream took the cookie, so close_spool will not free it.
        delete spool;
        return FileHandle();
    }
    // Unbuffered, so that the reads that fail are the ones the program asks for.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return FileHandle(file);
}
