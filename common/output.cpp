#include "output.h"

#include <algorithm>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

OutputBuffer output{stdout, 0, false, {}};

namespace {

void hand_on(const char* bytes, size_t n)
{
    if (!output.failed && n > 0 && std::fwrite(bytes, 1, n, output.file) != n)
        output.failed = true;
}

} // namespace

void append_bytes(const char* bytes, size_t n)
{
    while (n > 0) {
        const size_t step = std::min(n, output_block - output.used);
        std::memcpy(output.bytes + output.used, bytes, step);
        output.used += step;
        bytes += step;
        n -= step;
        if (output.used >= output_block)
            write_block();
    }
}

void open_output()
{
#ifdef _WIN32
    // Binary, so that a block reaches the console or pipe in one write; the
    // writer makes the CR LF line ends itself.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The writer keeps its own block: a second buffer would only copy it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    output.file = stdout;
    output.used = 0;
    output.failed = false;
}

void write_block()
{
    hand_on(output.bytes, output_block);
    const size_t spilled = output.used - output_block;
    std::memmove(output.bytes, output.bytes + output_block, spilled);
    output.used = spilled;
}

bool finish_output()
{
    hand_on(output.bytes, output.used);
    output.used = 0;
    return !output.failed && std::fflush(output.file) == 0 && !std::ferror(output.file);
}

void print_bytes(const char* bytes, size_t n)
{
#ifdef _WIN32
    while (const char* line_feed = static_cast<const char*>(std::memchr(bytes, '\n', n))) {
        const size_t run = static_cast<size_t>(line_feed - bytes);
        append_bytes(bytes, run);
        end_line();
        bytes += run + 1;
        n -= run + 1;
    }
#endif
    append_bytes(bytes, n);
}

void print_output_failure(const char* parser)
{
    std::fputs(parser, stderr);
    std::fputs(" parser: cannot write the output.\n", stderr);
}
