// Runs a dumper as a user would, on a file made from bytes, and keeps what it
// printed, its exit status and what it cost.
#pragma once

#include "fixture.h"

#include <string>
#include <vector>

struct DumpRun {
    std::string output; // standard output, unless it was sent elsewhere
    std::string errors; // standard error
    int status;         // exit status, or -1 when the program did not exit
    double seconds;
};

// A file in the test's temporary folder that holds `bytes`; returns its path.
std::string write_temp_file(const std::string& name, const Bytes& bytes);

// Runs `program` with the given arguments (none, one path, or more). With
// `stdout_path`, standard output goes to that file instead of being kept.
DumpRun run_program(const std::string& program, const std::vector<std::string>& args,
                    const char* stdout_path = nullptr);

DumpRun run_object_dump(const Bytes& file);
DumpRun run_model_dump(const Bytes& file);
