// The writer's fields against the C library's printf, on values taken from
// the input 8 bytes at a time: the low 4 bytes as "%d", "%05d", "%u", "%04X",
// "%08X" and as a float's "%f", all 8 as "%08llX". Any difference aborts.
#include "field_format.h"
#include "little_endian.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One field both ways.
template <class Format, class... Args>
void compare(Format ours, const char* conversion, Args... args)
{
    char mine[max_field];
    char theirs[128];
    const size_t length = static_cast<size_t>(ours(mine) - mine);
    const int expected = std::snprintf(theirs, sizeof theirs, conversion, args...);
    if (static_cast<size_t>(expected) != length || std::memcmp(mine, theirs, length) != 0) {
        std::fprintf(stderr, "%s: printed %.*s, not %s\n", conversion, static_cast<int>(length), mine, theirs);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const int32_t i = load_le<int32_t>(data + at);
        const uint32_t u = load_le<uint32_t>(data + at);
        const float f = load_le<float>(data + at);
        const uint64_t wide = load_le<uint64_t>(data + at);
        compare([i](char* out) { return format_int(out, i); }, "%d", i);
        compare([i](char* out) { return format_int_5(out, i); }, "%05d", i);
        compare([u](char* out) { return format_uint(out, u); }, "%u", u);
        compare([u](char* out) { return format_hex(out, u, 4); }, "%04X", u);
        compare([u](char* out) { return format_hex(out, u, 8); }, "%08X", u);
        compare([f](char* out) { return format_float(out, f); }, "%f", static_cast<double>(f));
        compare([wide](char* out) { return format_hex(out, wide, 8); }, "%08llX",
                static_cast<unsigned long long>(wide));
    }
    return 0;
}
