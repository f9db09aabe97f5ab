// Every one of the 2^32 float bit patterns, printed by the writer's "%f" and
// by the C library's snprintf of the float widened to double, must match byte
// for byte. Minutes on all cores, so it is not among the ctest tests:
//   build/default/tests/float_exhaustive [THREADS]
// Prints the first mismatches and exits 1 if there is any.
#include "field_format.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::atomic<uint64_t> mismatches{0};

void check_range(uint64_t first, uint64_t last)
{
    char ours[max_field];
    char theirs[128];
    for (uint64_t pattern = first; pattern < last; ++pattern) {
        const uint32_t bits = static_cast<uint32_t>(pattern);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        const size_t length = static_cast<size_t>(format_float(ours, value) - ours);
        const int expected = std::snprintf(theirs, sizeof theirs, "%f", static_cast<double>(value));
        if (static_cast<size_t>(expected) != length || std::memcmp(ours, theirs, length) != 0) {
            if (mismatches++ < 20)
                std::printf("0x%08X: %.*s, not %s\n", bits, static_cast<int>(length), ours, theirs);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::thread::hardware_concurrency();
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
    std::printf("%llu of 2^32 float patterns differ\n", static_cast<unsigned long long>(mismatches.load()));
    return mismatches == 0 ? 0 : 1;
}
