// Runs a dumper as a user would, on a file made from bytes, and keeps what it
// printed and its exit status.
#pragma once

#include "fixture.h"

#include <ostream>
#include <string>
#include <vector>

struct DumpRun {
    std::string output;  // standard output, unless it was sent elsewhere
    std::string errors;  // standard error
    int status;          // exit status, or 128 + the signal that ended it, as a shell says
    std::string command; // what was run, for a failure's message
    bool hung = false;   // killed at its deadline: the test has failed and said so
};

// Everything a run left, for a failure's message: the command, its status,
// what it printed and what it said on standard error.
std::ostream& operator<<(std::ostream& out, const DumpRun& run);

// How a run's standard output is taken, and how long it may last.
struct RunOptions {
    const char* stdout_path = nullptr; // standard output goes to this file instead of being kept
    size_t read_then_close = 0;        // when not 0: keep this many bytes, then close the pipe
    bool ignore_sigpipe = false;       // the program starts with SIGPIPE ignored
    double deadline = 30;              // seconds, times time_scale(); a run still going then is killed
    const char* stdin_from = nullptr;  // this file is fed to standard input through a pipe
    const char* fifo = nullptr;        // with stdin_from: fed through this named pipe instead
    bool host_program = false;         // runs on this host as it is, not through the launcher (a shell)
};

// How many times longer than on a quiet machine a run may take before it
// counts as hung: DUMPERS_TEST_TIME_SCALE from the environment, else the
// build's own (its preset's, tests/CMakeLists.txt).
double time_scale();

// The programs under test: this build's own, or, where the environment's
// DUMPERS_TEST_WINDOWS_DIR names a folder, the Windows programs in it, each
// run under wine by tests/wine_run.sh.
const char* object_dump_program();
const char* model_dump_program();
const char* format_table_program();
// Whether the programs under test are the Windows ones: no signals, no
// endless devices, no /dev/stdin, and memory that counts wine's own.
bool testing_windows_programs();
// The command line that runs a program under test from a shell: its path,
// after the emulator or wine's runner where one is needed.
std::string launched(const char* program);

// A file in the test's temporary folder that holds `bytes`; returns its path.
std::string write_temp_file(const std::string& name, const Bytes& bytes);

// Runs `program` with the given arguments (none, one path, or more).
DumpRun run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

DumpRun run_object_dump(const Bytes& file);
DumpRun run_model_dump(const Bytes& file);
