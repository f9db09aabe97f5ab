#include "output.h"

#include <algorithm>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#elif defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#endif

OutputBuffer output{stdout, output_block, 0, false, {}};

namespace {

// The block size that suits standard output: a pipe's capacity, raised where
// the system allows it; 64 KiB for anything else, or when it is refused.
size_t block_for_stdout()
{
#if defined(__linux__) && defined(F_SETPIPE_SZ)
    struct stat info;
    const int out = fileno(stdout);
    if (fstat(out, &info) == 0 && S_ISFIFO(info.st_mode)) {
        fcntl(out, F_SETPIPE_SZ, static_cast<int>(largest_output_block));
        const int granted = fcntl(out, F_GETPIPE_SZ);
        if (granted > 0)
            return std::clamp(static_cast<size_t>(granted), output_block, largest_output_block);
    }
#endif
    return output_block;
}

void hand_on(const char* bytes, size_t n)
{
    if (!output.failed && n > 0 && std::fwrite(bytes, 1, n, output.file) != n)
        output.failed = true;
}

} // namespace

void append_verbatim(const char* bytes, size_t n)
{
    while (n > 0) {
        const size_t step = std::min(n, output.block - output.used);
        std::memcpy(output.bytes + output.used, bytes, step);
        output.used += step;
        bytes += step;
        n -= step;
        if (output.used >= output.block)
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
    output.block = block_for_stdout();
    output.used = 0;
    output.failed = false;
}

void write_block()
{
    hand_on(output.bytes, output.block);
    const size_t spilled = output.used - output.block;
    std::memmove(output.bytes, output.bytes + output.block, spilled);
    output.used = spilled;
}

bool finish_output()
{
    hand_on(output.bytes, output.used);
    output.used = 0;
    return !output.failed && std::fflush(output.file) == 0 && !std::ferror(output.file);
}

void print_payload_text(const char* bytes, size_t n)
{
#ifdef _WIN32
    while (const char* line_feed = static_cast<const char*>(std::memchr(bytes, '\n', n))) {
        const size_t run = static_cast<size_t>(line_feed - bytes);
        append_verbatim(bytes, run);
        end_line();
        bytes += run + 1;
        n -= run + 1;
    }
#endif
    append_verbatim(bytes, n);
}

void print_output_failure(const char* parser)
{
    std::fputs(parser, stderr);
    std::fputs(" parser: cannot write the output.\n", stderr);
}
