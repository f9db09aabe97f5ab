// Writes the sample files of examples/ into the folder named on the command
// line: make_examples examples
#include "samples.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool write(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_examples FOLDER\n");
        return 1;
    }
    std::string folder = argv[1];
    return write(folder + "/sample.object", sample_object()) && write(folder + "/sample.model", sample_model()) ? 0 : 1;
}
