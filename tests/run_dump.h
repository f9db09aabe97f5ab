// Runs a dumper as a user would, on a file made from bytes, and keeps what it
// printed, its exit status and what it cost.
#pragma once

#include "fixture.h"

#include <string>
#include <vector>

struct DumpRun {
    std::string output; // standard output, unless it was sent elsewhere
    std::string errors; // standard error
    int status;         // exit status, or 128 + the signal that ended it, as a shell says
    double seconds;
};

// How a run's standard output is taken, and how long it may last.
struct RunOptions {
    const char* stdout_path = nullptr; // standard output goes to this file instead of being kept
    size_t read_then_close = 0;        // when not 0: keep this many bytes, then close the pipe
    bool ignore_sigpipe = false;       // the program starts with SIGPIPE ignored
    double deadline = 30;              // seconds; a run still going then is killed
    const char* stdin_from = nullptr;  // this file is fed to standard input through a pipe
    const char* fifo = nullptr;        // with stdin_from: fed through this named pipe instead
    bool host_program = false;         // runs on this host as it is, not through the launcher (a shell)
};

// A file in the test's temporary folder that holds `bytes`; returns its path.
std::string write_temp_file(const std::string& name, const Bytes& bytes);

// Runs `program` with the given arguments (none, one path, or more).
DumpRun run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

DumpRun run_object_dump(const Bytes& file);
DumpRun run_model_dump(const Bytes& file);
