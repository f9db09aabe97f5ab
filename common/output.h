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
// "%08X", "%08llX") or int_5(value) ("%05d"). A char and a char array that is
// not a literal are not fields: they do not compile.
#pragma once

#include "buffer_sizes.h"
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

// "%0<digits>X" of `value` as its own type prints it: a negative int32_t
// shows its 8 digits, as printf's "%X" of an int does, not 16.
template <class T>
Hex hex(T value, int digits)
{
    static_assert(std::is_integral<T>::value && !std::is_same<T, bool>::value && !std::is_same<T, char>::value,
                  "hex() prints an integer");
    return Hex{static_cast<std::make_unsigned_t<T>>(value), digits};
}

struct Int5 {
    int32_t value;
};
inline Int5 int_5(int32_t value) { return Int5{value}; }

// The writer's state lives in static storage and starts as zeros: its block
// takes no room in the program file, and its pages come only as lines fill
// them. Nothing is printed before open_output_to.
struct OutputBuffer {
    FILE* file;
    const char* parser; // how the program names itself on standard error
    size_t block;       // the size of the blocks handed on
    size_t used;        // below `block` between lines
    char bytes[largest_output_block + line_room];
};

// The one writer of a run.
extern OutputBuffer output;

// Sets the writer up to write whole blocks to `file`: standard output for the
// programs, a stream over memory in-process. `parser` names the program in
// the line that says output failed.
void open_output_to(FILE* file, const char* parser);

// Hands on a full block and keeps what spilled past it.
void write_block();

// Hands on the lines made so far in one write, short of a block, before a
// step that takes long and prints nothing meanwhile: output that cannot be
// written ends the run here rather than after the step.
void write_lines_so_far();

// Hands on what is left. Output that cannot be written ends the program
// there, with one line on standard error, as a block that cannot be written
// does.
void finish_output();

// The page's side channel, in the web build only: before a header line or a
// problem line is printed, the writer tells the page what the line is and
// where in the file it points, so that the page never has to guess a line's
// kind from its text (a user's string may hold anything). Standard output is
// not touched; the console build compiles every mark to nothing.
//
// Each mark reaches the page's worker as Module.onLine(kind, at, offset, id,
// size): `at` is where the line starts among the bytes not yet handed on
// (the worker adds the bytes it has been handed), `offset` the file offset:
// of the header's 8 bytes for a header line, of the place a problem line
// names (-1 where it names none); `id` and `size` a header's.
enum class LineKind : uint32_t {
    problem = 1,        // "OBJ parser: ..." or "OGF parser: ..."
    chunk = 2,          // "Chunk #:0x..."
    member = 3,         // "--> SubChunk #:0x...", a member that is walked
    skipped_member = 4, // "--> SubChunk #:0x...", a member that is passed over
    inner = 5,          // "----> SubChunk #:0x...", a chunk inside a member
};

// A problem line that names no place in the file.
constexpr uint64_t no_offset = ~uint64_t{0};

// The page's progress: where the walk has got to in the file, told as
// Module.onWalk(offset) whenever it has moved on by a stream buffer or more,
// after a skip that positions the stream, and through a vertex-map table's
// runs (which are read from two places ahead of the stream, whose reads say
// nothing of how far the walk is). Nothing in the console build.
#ifdef __EMSCRIPTEN__
void mark_line(LineKind kind, uint64_t offset, uint32_t id = 0, uint32_t size = 0);
void mark_walk(uint64_t offset);
#else
inline void mark_line(LineKind, uint64_t, uint32_t = 0, uint32_t = 0) {}
inline void mark_walk(uint64_t) {}
#endif

// Bytes of a payload as they are, in as many blocks as they fill. On Windows
// a line feed among them goes out as CR LF, as a Windows console program's
// text does.
void print_payload_text(const char* bytes, size_t n);

// Bytes of the program's own, of any length, in as many blocks as they fill.
void append_verbatim(const char* bytes, size_t n);

// A C string of the program's own that is not a literal: a name or a label
// passed along.
struct Text {
    const char* bytes;
    size_t length;
    Text(const char* text) : bytes(text), length(std::strlen(text)) {}
};

// Each kind of field: the most bytes it can take, and its writer, which
// writes it at `at` and returns its end.

// A string literal: its length is known where it is written, so copying it
// costs no call.
template <size_t N>
size_t field_bound(const char (&)[N])
{
    return N - 1;
}
template <size_t N>
char* write_field(char* at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

// Not fields: a char array that is not a literal, whose bytes after its zero
// byte would print too, and a char, which would print as a number.
template <size_t N>
size_t field_bound(char (&)[N]) = delete;
size_t field_bound(char) = delete;

inline size_t field_bound(Text text) { return text.length; }
inline char* write_field(char* at, Text text)
{
    std::memcpy(at, text.bytes, text.length);
    return at + text.length;
}

// "%d"
constexpr size_t field_bound(int32_t) { return 11; }
inline char* write_field(char* at, int32_t value) { return format_int(at, value); }

// "%u"
constexpr size_t field_bound(uint32_t) { return 10; }
inline char* write_field(char* at, uint32_t value) { return format_uint(at, value); }

// "%f" of the float widened to double
constexpr size_t field_bound(float) { return max_field; }
inline char* write_field(char* at, float value) { return format_float(at, value); }

// "%04X", "%08X", "%08llX"
constexpr size_t field_bound(Hex) { return 16; }
inline char* write_field(char* at, Hex field) { return format_hex(at, field.value, field.digits); }

// "%05d"
constexpr size_t field_bound(Int5) { return 11; }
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

// A field of a line too long for the room past the block: a text is copied
// in as it is, any other field is formatted on its own first.
template <class Field>
void append_field(const Field& field)
{
    if constexpr (std::is_convertible<const Field&, Text>::value) {
        const Text text(field);
        append_verbatim(text.bytes, text.length);
    } else {
        char formatted[max_field];
        append_verbatim(formatted, static_cast<size_t>(write_field(formatted, field) - formatted));
    }
}

// What a field of this type takes at least, known where the line is
// written: a literal's length, a number's most; a text of the program's own
// that is not a literal takes 0 or more.
template <class Field>
constexpr size_t least_bound()
{
    using Type = std::remove_cv_t<std::remove_reference_t<Field>>;
    if constexpr (std::is_array<Type>::value)
        return std::extent<Type>::value - 1;
    else if constexpr (std::is_convertible<Type, Text>::value)
        return 0;
    else
        return field_bound(Type{});
}

// A line too long for the room past the block, field by field.
template <class... Fields>
void append_fields(bool line_end, Fields&&... fields)
{
    (append_field(fields), ...);
    if (line_end) {
        char end[2];
        append_verbatim(end, static_cast<size_t>(write_line_end(end) - end));
    }
}

// Writes the fields, and the line end when `line_end`. A line that fits in
// the room past the block, which is nearly every line, is written straight
// into the block after one check; a longer one goes field by field, and one
// whose fixed parts alone are longer never reaches the check.
template <class... Fields>
void print_fields_then(bool line_end, Fields&&... fields)
{
    if constexpr ((least_bound<Fields>() + ... + 2) > line_room) {
        append_fields(line_end, fields...);
    } else {
        const size_t bound = (field_bound(fields) + ... + 2);
        if (bound > line_room) {
            append_fields(line_end, fields...);
            return;
        }
        char* at = output.bytes + output.used;
        ((at = write_field(at, fields)), ...);
        if (line_end)
            at = write_line_end(at);
        output.used = static_cast<size_t>(at - output.bytes);
        if (output.used >= output.block)
            write_block();
    }
}

template <class... Fields>
void print_line(Fields&&... fields)
{
    print_fields_then(true, fields...);
}

// Fields without a line end: a label before a string of the payload.
template <class... Fields>
void print_fields(Fields&&... fields)
{
    print_fields_then(false, fields...);
}

inline void end_line() { print_fields_then(true); }
