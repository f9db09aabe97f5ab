// Every one of the 2^32 float bit patterns, printed by the writer's "%f" and
// by the C library's snprintf of the float widened to double, must match byte
// for byte; and so must every 32-bit integer as "%d", "%05d" and "%u".
// Minutes on all cores, so it is not among the ctest tests:
//   build/default/tests/format_exhaustive float|int [THREADS]
// Prints the first mismatches and exits 1 if there is any.
#include "field_format.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::atomic<uint64_t> mismatches{0};

// Compares one field's two forms; `what` names it in a mismatch.
template <class Format>
void compare(uint32_t bits, const char* what, Format format, const char* printf_format, ...)
{
    char ours[max_field];
    char theirs[128];
    const size_t length = static_cast<size_t>(format(ours) - ours);
    va_list args;
    va_start(args, printf_format);
    const int expected = std::vsnprintf(theirs, sizeof theirs, printf_format, args);
    va_end(args);
    if (static_cast<size_t>(expected) != length || std::memcmp(ours, theirs, length) != 0) {
        if (mismatches++ < 20)
            std::printf("0x%08X as %s: %.*s, not %s\n", bits, what, static_cast<int>(length), ours, theirs);
    }
}

// clang-format off
void check_floats(uint64_t first, uint64_t last)
{
    for (uint64_t pattern = first; pattern < last; ++pattern) {
        const uint32_t bits = static_cast<uint32_t>(pattern);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        compare(bits, "%f", [&](char* out) { return format_float(out, value); }, "%f", static_cast<double>(value));
    }
}

void check_ints(uint64_t first, uint64_t last)
{
    for (uint64_t pattern = first; pattern < last; ++pattern) {
        const uint32_t bits = static_cast<uint32_t>(pattern);
        const int32_t value = static_cast<int32_t>(bits);
        compare(bits, "%d", [&](char* out) { return format_int(out, value); }, "%d", value);
        compare(bits, "%05d", [&](char* out) { return format_int_5(out, value); }, "%05d", value);
        compare(bits, "%u", [&](char* out) { return format_uint(out, bits); }, "%u", bits);
    }
}
// clang-format on

} // namespace

int main(int argc, char** argv)
{
    const bool ints = argc > 1 && std::strcmp(argv[1], "int") == 0;
    if (argc < 2 || (!ints && std::strcmp(argv[1], "float") != 0)) {
        std::fprintf(stderr, "usage: format_exhaustive float|int [THREADS]\n");
        return 2;
    }
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    void (*check_range)(uint64_t, uint64_t) = ints ? check_ints : check_floats;
    const uint64_t total = uint64_t{1} << 32;
    // Many small slices, taken in turn, so that the slow large exponents are
    // shared among the threads.
    const uint64_t slice = uint64_t{1} << 20;
    std::atomic<uint64_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < (threads ? threads : 1); ++t)
        workers.emplace_back([&] {
            for (uint64_t first; (first = next.fetch_add(slice)) < total;)
                check_range(first, first + slice);
        });
    for (std::thread& worker : workers)
        worker.join();
    std::printf("%llu fields of 2^32 %s patterns differ\n", static_cast<unsigned long long>(mismatches.load()),
                ints ? "integer" : "float");
    return mismatches == 0 ? 0 : 1;
}
