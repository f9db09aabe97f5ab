#include "console_main.h"

#include "output.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// Opens the file the first argument names. On Windows the argument is taken
// again from the wide-character command line, since the narrow one has lost
// every letter outside the ANSI code page.
InputFile open_first_argument(char** argv)
{
#ifdef _WIN32
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    InputFile input;
    if (wide && count >= 2)
        input = open_input(wide[1]);
    LocalFree(wide);
    return input;
#else
    return open_input(argv[1]);
#endif
}

// Output that could not be written is a failure, and standard output is the
// one place that cannot say so.
int finish(const char* parser, int status)
{
    if (!finish_output()) {
        print_output_failure(parser);
        return 1;
    }
    return status;
}

} // namespace

int run_dumper(int argc, char** argv, const char* parser, void (*walk)(ChunkStream& in))
{
    open_output();
    if (argc < 2) {
        print_line(parser, " parser: no argument given.");
        return finish(parser, 1);
    }
    InputFile input = open_first_argument(argv);
    if (!input.file) {
        print_line(parser, " parser: cannot open.");
        return finish(parser, 1);
    }
    print_line(parser, " parse [20100314]");
    ChunkStream in = stream_from_start(input.file.get());
    walk(in);
    input.file.reset();
    return finish(parser, in.short_of_memory ? 1 : 0);
}
