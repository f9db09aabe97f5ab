#include "chunk_stream.h"

#include "buffer_sizes.h"
#include "little_endian.h"
#include "output.h"

#include <limits>
#include <sys/stat.h>

#ifdef __EMSCRIPTEN__
#include <stdio_ext.h>
#endif

#ifdef _WIN32
#include <string>
#include <windows.h>

namespace {

// A path of MAX_PATH characters or more opens only in its extended form:
// absolute, and behind the \\?\ prefix.
std::wstring extended_path(const wchar_t* path)
{
    std::wstring given(path);
    if (given.size() < MAX_PATH || given.rfind(L"\\\\", 0) == 0)
        return given;
    DWORD length = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (length == 0)
        return given;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path, length, &full[0], nullptr);
    full.resize(length);
    return L"\\\\?\\" + full;
}

} // namespace
#endif

FileHandle open_input(const PathChar* path)
{
    static char buffer[input_buffer_size];
#ifdef _WIN32
    FileHandle file(_wfopen(extended_path(path).c_str(), L"rb"));
#else
    FileHandle file(std::fopen(path, "rb"));
#endif
    if (!file)
        return file;
    // Opening a directory for reading succeeds on some systems; every read
    // from it then fails, so it counts as a file that cannot be opened.
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        file.reset();
        return file;
    }
    std::setvbuf(file.get(), buffer, _IOFBF, sizeof buffer);
    return file;
}

size_t read_bytes(ChunkStream& in, uint8_t* out, size_t n)
{
    const size_t got = std::fread(out, 1, n, in.file);
#ifdef __EMSCRIPTEN__
    if (((in.offset + got) ^ in.offset) >= input_buffer_size)
        mark_walk(in.offset + got);
#endif
    in.offset += got;
    if (got < n)
        in.ended = true;
    return got;
}

bool read_u32(ChunkStream& in, uint32_t& value)
{
    uint8_t bytes[4];
    if (read_bytes(in, bytes, sizeof bytes) != sizeof bytes)
        return false;
    value = load_le<uint32_t>(bytes);
    return true;
}

bool read_header(ChunkStream& in, ChunkHeader& header)
{
    uint8_t bytes[8];
    if (read_bytes(in, bytes, sizeof bytes) != sizeof bytes)
        return false;
    header.id = load_le<uint32_t>(bytes);
    header.size = load_le<uint32_t>(bytes + 4);
    return true;
}

namespace {

// Positions the file at `offset` from its start; false where the offset is
// past what the platform's offsets can say, or the seek fails.
bool seek_file(FILE* file, uint64_t offset)
{
#ifdef _WIN32
    using Offset = __int64;
#else
    using Offset = off_t;
#endif
    if (offset > static_cast<uint64_t>(std::numeric_limits<Offset>::max()))
        return false;
#ifdef _WIN32
    return _fseeki64(file, static_cast<Offset>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<Offset>(offset), SEEK_SET) == 0;
#endif
}

} // namespace

uint64_t skip(ChunkStream& in, uint64_t n)
{
#ifdef __EMSCRIPTEN__
    // In the browser the input is a picked file, whose size cannot change
    // while it is read (nor, under node, does the runner's file). A skip
    // within what the stream buffer holds reads on through it, as the
    // console's does; one past it positions the stream where reading would
    // have left it, up to the file's end, and reads nothing. Positioning
    // drops the buffer, so that a skip of a few bytes that did it would cost
    // a new read of the file for every small chunk.
    struct stat info;
    if (n > __freadahead(in.file) && in.can_seek && fstat(fileno(in.file), &info) == 0 && S_ISREG(info.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(info.st_size);
        const uint64_t left = size > in.offset ? size - in.offset : 0;
        const uint64_t passed = n < left ? n : left;
        if (seek_file(in.file, in.offset + passed)) {
            in.offset += passed;
            if (passed < n)
                in.ended = true;
            mark_walk(in.offset);
            return passed;
        }
    }
#endif
    static uint8_t scratch[skip_block];
    uint64_t skipped = 0;
    while (skipped < n) {
        uint64_t left = n - skipped;
        size_t want = left < sizeof scratch ? static_cast<size_t>(left) : sizeof scratch;
        size_t got = read_bytes(in, scratch, want);
        skipped += got;
        if (got < want)
            break;
    }
    return skipped;
}

ChunkStream stream_from_start(FILE* file)
{
    bool can_seek;
    const int descriptor = fileno(file);
    struct stat info;
    if (descriptor < 0)
        can_seek = seek_file(file, 0); // bytes in memory
    else
        can_seek = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    return ChunkStream{file, 0, false, can_seek, false};
}

bool seek_to(ChunkStream& in, uint64_t offset)
{
    if (!in.can_seek || !seek_file(in.file, offset))
        return false;
    in.offset = offset;
    in.ended = false;
    return true;
}

size_t read_at(ChunkStream& in, uint64_t offset, uint8_t* out, size_t n)
{
    if (!in.can_seek || !seek_file(in.file, offset))
        return 0;
    const size_t got = std::fread(out, 1, n, in.file);
    if (!seek_file(in.file, in.offset)) {
        // Going back where reading just worked does not fail; should it, the
        // stream says where it really stands, and that it can go no further.
        in.offset = offset + got;
        in.ended = true;
    }
    return got;
}

namespace {

void print_header_line(const char* lead, const ChunkHeader& header)
{
    print_line(lead, hex(header.id, 8), ", size is 0x", hex(header.size, 8), " (", header.size, ")");
}

} // namespace

void print_chunk_header(const ChunkHeader& header, uint64_t at)
{
    mark_line(LineKind::chunk, at, header.id, header.size);
    print_header_line("Chunk #:0x", header);
}

void print_member_header(const ChunkHeader& header, uint64_t at, bool walked)
{
    mark_line(walked ? LineKind::member : LineKind::skipped_member, at, header.id, header.size);
    print_header_line("--> SubChunk #:0x", header);
}

void print_inner_header(const ChunkHeader& header, uint64_t at)
{
    mark_line(LineKind::inner, at, header.id, header.size);
    print_header_line("----> SubChunk #:0x", header);
}

void print_full_size(uint32_t full_size) { print_line("Full size is 0x", hex(full_size, 8), " (", full_size, ")"); }
