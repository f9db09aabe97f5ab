#include "console_main.h"

#include "output.h"

#include <csignal>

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
    FileHandle input;
    if (wide && count >= 2)
        input = open_input(wide[1]);
    LocalFree(wide);
    return input;
#else
    return open_input(argv[1]);
#endif
}

} // namespace

int run_dumper(int argc, char** argv, const char* parser, void (*walk)(ChunkStream& in))
{
#ifdef SIGXFSZ
    // A write past the file-size limit then fails as one to a full disk does,
    // and takes the same way: a table's spool that cannot take its arrays
    // says so in one line, and output that cannot be written ends the run
    // with the one line on standard error. The signal would end the run
    // without a word, the text made until then lost.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    open_output_to(stdout, parser);
    if (argc < 2) {
        mark_line(LineKind::problem, no_offset);
        print_line(parser, " parser: no argument given.");
        finish_output();
        return 1;
    }
    FileHandle input = open_first_argument(argv);
    if (!input) {
        mark_line(LineKind::problem, no_offset);
        print_line(parser, " parser: cannot open.");
        finish_output();
        return 1;
    }
    print_line(parser, " parse [20100314]");
    ChunkStream in = stream_from_start(input.get());
    walk(in);
    input.reset();
    finish_output();
    // 0 after a walk, damaged files included: what a file breaks is said in
    // the dump. 1 where the dump lacks bytes the file holds, which only a
    // pipe's vertex-map table leaves when its arrays could not be kept
    // (table_arrays.cpp marks the stream). Output that could not be written
    // has ended the run with 1 already.
    return in.incomplete ? 1 : 0;
}
