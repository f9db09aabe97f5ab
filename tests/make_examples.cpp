// Writes the sample files of examples/ and their dumps into the folder named
// on the command line: make_examples examples. Each dump is printed by the
// program's own code, as if the program were run on the sample by its path.
// make_examples --decoded-list prints the list of what object_dump decodes,
// for tools/regenerate.sh to write into the documents.
#include "chunk_decoder.h"
#include "console_main.h"
#include "decoded_list.h"
#include "model_walk.h"
#include "object_walk.h"
#include "samples.h"

#include <cstdio>
#include <string>

namespace {

// Runs a dumper on `sample` with its standard output in `dump`.
bool write_dump(const std::string& sample, const std::string& dump, const char* parser, void (*walk)(ChunkStream&))
{
    if (!std::freopen(dump.c_str(), "wb", stdout))
        return false;
    std::string program = "dumper";
    std::string path = sample;
    char* argv[] = {program.data(), path.data(), nullptr};
    return run_dumper(2, argv, parser, walk) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_examples FOLDER\n");
        return 1;
    }
    if (std::string(argv[1]) == "--decoded-list") {
        std::printf("%s\n", decoded_list().c_str());
        return 0;
    }
    const std::string folder = argv[1];
    const bool ok = write_file(folder + "/sample.object", sample_object()) &&
        write_file(folder + "/sample.model", sample_model()) &&
        write_dump(folder + "/sample.object", folder + "/sample.object.txt", object_parser, walk_object_file) &&
        write_dump(folder + "/sample.model", folder + "/sample.model.txt", model_parser, walk_model_file);
    return ok ? 0 : 1;
}
