// What both dumpers share about a chunk file: the 8-byte chunk header, the
// input stream that knows its own offset, the skip, the three header lines
// and the full-size line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// Every chunk, member and inner chunk opens with these 8 bytes. `size` counts
// the payload only, not the header.
struct ChunkHeader {
    uint32_t id;
    uint32_t size;
};

// The open input file. The offset is kept here rather than asked of the C
// library, which costs a system call per question on some platforms, and so
// is the end of the file: `ended` is set where a read or skip delivers fewer
// bytes than asked, and cleared where the stream is put back, so that the
// walk's rules about the file's end live in this code rather than in the C
// library's flags. The walk reads forward; only a stream that `can_seek` (a
// regular file, or bytes in memory) is ever read elsewhere or put back, and
// `offset` is where the file really stands after every call. A run whose
// stream is `incomplete` ends with status 1: its dump lacks what the file
// holds.
struct ChunkStream {
    FILE* file;
    uint64_t offset;
    bool ended;
    bool can_seek;
    bool incomplete; // a field was passed over that could not be kept for printing
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// A path as the platform spells it: wide characters on Windows, so that any
// name the user can type opens, whatever the system's code page.
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

// Opens `path` for binary reading; a directory yields no file, as does
// anything else that cannot be opened. On Windows a path of any length opens (a long
// one through its extended \\?\ form); elsewhere the system's own limit holds,
// as it does for every program (on Linux, 4,095 bytes).
// One input is open at a time: it reads through the one stream buffer.
FileHandle open_input(const PathChar* path);

// The stream over an open file, at its first byte. A pipe, a terminal or a
// device cannot seek; a regular file and a stream over memory can.
ChunkStream stream_from_start(FILE* file);

// Reads up to `n` bytes into `out`; returns how many arrived.
size_t read_bytes(ChunkStream& in, uint8_t* out, size_t n);

// Reads one little-endian 32-bit number; false when the file ends first.
bool read_u32(ChunkStream& in, uint32_t& value);

// Reads an 8-byte header; false when the file ends inside it.
bool read_header(ChunkStream& in, ChunkHeader& header);

// Reads and discards `n` bytes, strictly forward, in blocks. Stops early at
// the end of the file; returns how many bytes were passed over.
uint64_t skip(ChunkStream& in, uint64_t n);

// Puts a stream that can seek at `offset`, forward or back, as if it had read
// up to there; false, with the stream where it was, if it cannot.
bool seek_to(ChunkStream& in, uint64_t offset);

// Reads up to `n` bytes at `offset` of a stream that can seek, and returns
// how many arrived: for a field whose parts lie apart in the file. The stream
// stays where it stood, its offset and end as they were.
size_t read_at(ChunkStream& in, uint64_t offset, uint8_t* out, size_t n);

// Each header line, with the file offset of the header's 8 bytes (for the
// page's side channel; the line itself does not show it).
void print_chunk_header(const ChunkHeader& header, uint64_t at);
void print_member_header(const ChunkHeader& header, uint64_t at, bool walked);
void print_inner_header(const ChunkHeader& header, uint64_t at);

// Adds one top-level chunk to the walk's total: its header and its declared
// size, modulo 2^32.
inline uint32_t add_chunk(uint32_t full_size, const ChunkHeader& header) { return full_size + 8u + header.size; }

void print_full_size(uint32_t full_size);
