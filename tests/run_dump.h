// Runs a dumper as a user would, on a file made from bytes, and keeps all
// that it printed to standard output together with its exit status.
#pragma once

#include "fixture.h"

#include <string>
#include <vector>

struct DumpRun {
    std::string output;
    int status;
};

// A file in the test's temporary folder that holds `bytes`; returns its path.
std::string write_temp_file(const std::string& name, const Bytes& bytes);

// Runs `program` with the given arguments (none, one path, or more).
DumpRun run_program(const std::string& program, const std::vector<std::string>& args);

DumpRun run_object_dump(const Bytes& file);
DumpRun run_model_dump(const Bytes& file);
