// Everything a dumper prints goes through here: lines are built from their
// fields in a block of the program's own and handed to the C runtime a whole
// block at a time, so that a dump costs little more than its bytes, and the
// fields are formatted without the C library, so that every platform prints
// the same text.
//
//     print_line(" * 0x0900 EOBJ_CHUNK_VERSION = ", version);
//
// A field is a string literal or other text of the program's own ("%s"), an
// int32_t or anything narrower that widens to it ("%d"), a uint32_t ("%u"), a
// float ("%f" of the float widened to double), hex(value, digits) ("%04X",
// "%08X", "%08llX") or int_5(value) ("%05d").
#pragma once

#include "field_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

struct Hex {
    uint64_t value;
    int digits;
};
inline Hex hex(uint64_t value, int digits) { return Hex{value, digits}; }

struct Int5 {
    int32_t value;
};
inline Int5 int_5(int32_t value) { return Int5{value}; }

// Whole blocks of this size are handed on: a pipe's default capacity, which
// took the fewest system calls in measurements through a pipe and to a file.
constexpr size_t output_block = size_t{1} << 16;

// Room past the block's end, so that a whole line starts whenever the block
// is not yet full and is written without a check per field.
constexpr size_t line_room = 1024;

struct OutputBuffer {
    FILE* file;
    size_t used;  // below output_block between lines
    bool failed;  // a block could not be written; nothing more is
    char bytes[output_block + line_room];
};

// The one writer of a run, on standard output.
extern OutputBuffer output;

// Sets standard output up for whole blocks (and, on Windows, for line ends
// that the writer makes itself).
void open_output();

// Hands on a full block and keeps what spilled past it.
void write_block();

// Hands on what is left; false if any of the output could not be written.
bool finish_output();

// Bytes of a payload as they are, in as many blocks as they fill. On Windows
// a line feed among them goes out as CR LF, as a Windows console program's
// text does.
void print_bytes(const char* bytes, size_t n);

// The one line a dumper writes to standard error, when standard output is
// what failed.
void print_output_failure(const char* parser);

// A C string of the program's own that is not a literal: a name or a label
// passed along.
struct Text {
    const char* bytes;
    size_t length;
    Text(const char* text) : bytes(text), length(std::strlen(text)) {}
};

// How many bytes a field can take at most, and the field written at `at`. A
// literal's length is known where it is written, so copying it costs no call.
template <size_t N>
size_t field_bound(const char (&)[N]) { return N - 1; }
inline size_t field_bound(Text text) { return text.length; }
inline size_t field_bound(int32_t) { return 11; }
inline size_t field_bound(uint32_t) { return 10; }
inline size_t field_bound(float) { return max_field; }
inline size_t field_bound(Hex) { return 16; }
inline size_t field_bound(Int5) { return 11; }

template <size_t N>
char* write_field(char* at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}
inline char* write_field(char* at, Text text)
{
    std::memcpy(at, text.bytes, text.length);
    return at + text.length;
}
inline char* write_field(char* at, int32_t value) { return format_int(at, value); }
inline char* write_field(char* at, uint32_t value) { return format_uint(at, value); }
inline char* write_field(char* at, float value) { return format_float(at, value); }
inline char* write_field(char* at, Hex field) { return format_hex(at, field.value, field.digits); }
inline char* write_field(char* at, Int5 field) { return format_int_5(at, field.value); }

inline char* write_line_end(char* at)
{
#ifdef _WIN32
    at[0] = '\r';
    at[1] = '\n';
    return at + 2;
#else
    at[0] = '\n';
    return at + 1;
#endif
}

// A text of the program's own too long for the room past the block.
void print_long_text(Text text);

template <class... Fields>
void print_fields_then(bool line_end, const Fields&... fields);

template <class Field>
void print_one_field(const Field& field)
{
    if constexpr (std::is_convertible<const Field&, Text>::value) {
        const Text text(field);
        if (text.length + 2 > line_room)
            return print_long_text(text);
    }
    print_fields_then(false, field);
}

// Writes the fields, and the line end when `line_end`, in one go when they
// fit in the room past the block, or else field by field.
template <class... Fields>
void print_fields_then(bool line_end, const Fields&... fields)
{
    const size_t bound = (field_bound(fields) + ... + 2);
    if (bound > line_room) {
        (print_one_field(fields), ...);
        if (line_end)
            print_fields_then(true);
        return;
    }
    char* at = output.bytes + output.used;
    ((at = write_field(at, fields)), ...);
    if (line_end)
        at = write_line_end(at);
    output.used = static_cast<size_t>(at - output.bytes);
    if (output.used >= output_block)
        write_block();
}

template <class... Fields>
void print_line(const Fields&... fields)
{
    print_fields_then(true, fields...);
}

// Fields without a line end: a label before a string of the payload.
template <class... Fields>
void print_fields(const Fields&... fields)
{
    print_fields_then(false, fields...);
}

inline void end_line()
{
    print_fields_then(true);
}
