#include "output.h"

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#elif defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

OutputBuffer output;

namespace {

// The block size that suits `file`: a pipe's capacity, raised where the
// system allows it; 64 KiB for anything else, or when it is refused.
size_t block_for(FILE* file)
{
#if defined(__linux__) && defined(F_SETPIPE_SZ)
    struct stat info;
    const int out = fileno(file);
    if (out >= 0 && fstat(out, &info) == 0 && S_ISFIFO(info.st_mode)) {
        fcntl(out, F_SETPIPE_SZ, static_cast<int>(largest_output_block));
        const int granted = fcntl(out, F_GETPIPE_SZ);
        if (granted > 0)
            return std::clamp(static_cast<size_t>(granted), output_block, largest_output_block);
    }
#else
    (void)file;
#endif
    return output_block;
}

// Output that cannot be written ends the run at once, as coreutils' tools
// end: nothing read or formatted after it could be shown, and standard error
// is the one place left to say so.
[[noreturn]] void output_failed()
{
    std::fputs(output.parser, stderr);
    std::fputs(" parser: cannot write the output.\n", stderr);
    std::exit(1);
}

void hand_on(const char* bytes, size_t n)
{
    if (n > 0 && std::fwrite(bytes, 1, n, output.file) != n)
        output_failed();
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

void open_output_to(FILE* file, const char* parser)
{
    // A stream over a descriptor keeps no buffer of its own, which would only
    // copy the writer's block; one over memory keeps its, where its bytes go.
    if (fileno(file) >= 0) {
#ifdef _WIN32
        // Binary, so that a block reaches the console or pipe in one write;
        // the writer makes the CR LF line ends itself.
        _setmode(_fileno(file), _O_BINARY);
#endif
        std::setvbuf(file, nullptr, _IONBF, 0);
    }
    output.file = file;
    output.parser = parser;
    output.block = block_for(file);
    output.used = 0;
}

void write_block()
{
    hand_on(output.bytes, output.block);
    const size_t spilled = output.used - output.block;
    std::memmove(output.bytes, output.bytes + output.block, spilled);
    output.used = spilled;
}

void write_lines_so_far()
{
    hand_on(output.bytes, output.used);
    output.used = 0;
}

void finish_output()
{
    write_lines_so_far();
    if (std::fflush(output.file) != 0 || std::ferror(output.file))
        output_failed();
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

#ifdef __EMSCRIPTEN__
// Numbers go to JavaScript as doubles: offsets up to 2^53 are exact, and no
// file the page can pick is larger.
EM_JS(void, post_line_mark, (uint32_t kind, double at, double offset, uint32_t id, uint32_t size), {
    if (Module["onLine"])
        Module["onLine"](kind, at, offset, id, size);
});

void mark_line(LineKind kind, uint64_t offset, uint32_t id, uint32_t size)
{
    post_line_mark(static_cast<uint32_t>(kind), static_cast<double>(output.used),
                   offset == no_offset ? -1.0 : static_cast<double>(offset), id, size);
}

EM_JS(void, post_walk_mark, (double offset), {
    if (Module["onWalk"])
        Module["onWalk"](offset);
});

void mark_walk(uint64_t offset) { post_walk_mark(static_cast<double>(offset)); }
#endif
