// How deep a set of object-file inputs reaches into the walk: the share that
// reach a mesh list, a chunk inside a member, a mesh chunk decoded whole
// inside a member, and two or more walked members; and the share left
// damaged (a problem line printed).
//   build/fuzz/fuzz/depth FOLDER_OR_FILE...
// A fuzz run samples the inputs it runs with DUMPERS_FUZZ_SAMPLE=FOLDER:N in
// its environment (see fuzz/run.sh); a corpus folder works as well.
#include "chunk_ids.h"
#include "in_process.h"
#include "object_walk.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Reach {
    bool mesh_list = false;
    bool chunk_in_member = false;
    bool decoded_mesh_chunk = false;
    bool two_members = false;
    bool damaged = false;
};

bool starts(const std::string& line, const char* lead) { return line.rfind(lead, 0) == 0; }

// Read off the dump's lines: a member is walked when its number is the one
// expected next, and a mesh chunk inside it is decoded whole when its decoded
// lines follow and no problem line does.
Reach reach_of(const std::string& dump)
{
    Reach reach;
    unsigned long expected = 0, walked = 0;
    bool in_mesh_chunk = false, printed = false;
    auto close_chunk = [&](bool problem) {
        if (in_mesh_chunk && printed && !problem)
            reach.decoded_mesh_chunk = true;
        in_mesh_chunk = printed = false;
    };
    for (const std::string& line : lines_of(dump)) {
        if (starts(line, "Chunk #:0x00000910"))
            reach.mesh_list = true;
        if (starts(line, "OBJ parser:")) {
            reach.damaged = true;
            close_chunk(true);
        } else if (starts(line, "--> SubChunk #:0x")) {
            close_chunk(false);
            if (std::stoul(line.substr(17, 8), nullptr, 16) == expected) {
                ++expected;
                ++walked;
            }
        } else if (starts(line, "----> SubChunk #:0x")) {
            close_chunk(false);
            reach.chunk_in_member = true;
            in_mesh_chunk = is_mesh_chunk(static_cast<uint32_t>(std::stoul(line.substr(19, 8), nullptr, 16)));
        } else if (starts(line, "Chunk #:") || starts(line, "Full size")) {
            close_chunk(false);
        } else if (!starts(line, " + 0x") || line.find("EOBJ_CHUNK_???") == std::string::npos) {
            printed = true;
        }
    }
    reach.two_members = walked >= 2;
    return reach;
}

void add_inputs(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs)
{
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    } else {
        inputs.push_back(path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
        add_inputs(argv[i], inputs);
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: depth FOLDER_OR_FILE...\n");
        return 2;
    }
    unsigned long mesh_list = 0, chunk_in_member = 0, decoded = 0, two_members = 0, damaged = 0;
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const Reach reach = reach_of(walk_in_process(walk_object_file, file));
        mesh_list += reach.mesh_list;
        chunk_in_member += reach.chunk_in_member;
        decoded += reach.decoded_mesh_chunk;
        two_members += reach.two_members;
        damaged += reach.damaged;
    }
    const double all = static_cast<double>(inputs.size());
    auto share = [all](unsigned long n) { return 100 * static_cast<double>(n) / all; };
    std::printf("%zu inputs\n", inputs.size());
    std::printf("reach a mesh list:                      %5.1f %%\n", share(mesh_list));
    std::printf("reach a chunk inside a member:          %5.1f %%\n", share(chunk_in_member));
    std::printf("decode a mesh chunk whole in a member:  %5.1f %%\n", share(decoded));
    std::printf("walk two or more members:               %5.1f %%\n", share(two_members));
    std::printf("damaged (a problem line):               %5.1f %%\n", share(damaged));
    return 0;
}
