// Writes the sample files of examples/ into the folder named on the command
// line: make_examples examples
#include "samples.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_examples FOLDER\n");
        return 1;
    }
    std::string folder = argv[1];
    bool ok = write_file(folder + "/sample.object", sample_object()) &&
              write_file(folder + "/sample.model", sample_model());
    return ok ? 0 : 1;
}
