// A row of a whole-output table: a file, and everything the dumper must print
// for it after its banner, up to and including the full-size line.
#pragma once

#include "fixture.h"

#include <ostream>
#include <string>

struct DumpCase {
    std::string name;
    Bytes file;
    std::string expected; // all output after the banner line
};

// Names the row in test reports.
inline std::string case_name(const DumpCase& c) { return c.name; }

inline void PrintTo(const DumpCase& c, std::ostream* out) { *out << c.name; }
