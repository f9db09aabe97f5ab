#include "console_main.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// Opens the file the first argument names. On Windows the argument is taken
// again from the wide-character command line, since the narrow one has lost
// every letter outside the ANSI code page.
FileHandle open_first_argument(char** argv)
{
#ifdef _WIN32
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    FileHandle file;
    if (wide && count >= 2)
        file = open_input(wide[1]);
    LocalFree(wide);
    return file;
#else
    return open_input(argv[1]);
#endif
}

// Output that could not be written is a failure, and standard output is the
// one place that cannot say so.
int finish_output(const char* parser, int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s parser: cannot write the output.\n", parser);
        return 1;
    }
    return status;
}

} // namespace

int run_dumper(int argc, char** argv, const char* parser, void (*walk)(ChunkStream& in))
{
    static char out_buffer[1 << 16];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

    if (argc < 2) {
        std::printf("%s parser: no argument given.\n", parser);
        return finish_output(parser, 1);
    }
    FileHandle file = open_first_argument(argv);
    if (!file) {
        std::printf("%s parser: cannot open.\n", parser);
        return finish_output(parser, 1);
    }
    std::printf("%s parse [20100314]\n", parser);
    ChunkStream in{file.get(), 0};
    walk(in);
    file.reset();
    return finish_output(parser, 0);
}
