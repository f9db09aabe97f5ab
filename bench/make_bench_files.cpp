// Writes the benchmark's large files into a folder, never into the tree:
//   make_bench_files FOLDER MIB
// model.bin (about MIB MiB of opaque payloads and child lists), skip.object
// (about MIB MiB of vertex lists, options, SG and unknown chunks),
// decode.object (faces, surface faces and vertex-map tables that print about
// 0.3 × MIB MB of text), sparse.object (a sparse chunk tree over 4 GiB),
// string.object and table.object (one string and one vertex-map table of MIB
// MiB, 256 at most), vmap.object (a vertex-map table of MIB / 128 M entries,
// 8 M at most, with a texture's uv values), string.header (a user data
// header that claims 4 GiB) and small/ (2,000 object files of 1 to 200 KB,
// 10 KB the median, whatever MIB is).
//   make_bench_files --vmap FILE ENTRIES
// writes FILE alone: one vertex-map table of ENTRIES entries, as vmap.object's
// (the page's test: a dump of tens of millions of lines);
//   make_bench_files --skip FILE MIB
// writes FILE alone, as skip.object of that size;
//   make_bench_files --chunks FOLDER
// writes chunks.model (a million chunks of 4 bytes, 12 MB) and
// versions.object (a wrapper and a million version chunks, 10 MB): files of
// small chunks, each of whose headers a walk reads.
#include "chunk_layouts.h"
#include "decode_heavy.h"
#include "fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void opaque_chunk(Bytes& out, uint32_t id, size_t size)
{
    size_t at = open_chunk(out, id);
    for (size_t i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(i * 31));
    close_chunk(out, at);
}

FILE* create(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return file;
}

void flush(FILE* file, Bytes& out)
{
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size())
        std::exit(1);
    out.clear();
}

// Top-level opaque chunks of 8 MiB and child lists of members holding 1 MiB
// chunks, in turns.
void write_model(const std::string& path, size_t mib)
{
    FILE* file = create(path);
    Bytes out;
    uint32_t member = 0;
    for (size_t written = 0; written < mib; written += 16) {
        opaque_chunk(out, 1, 8 << 20);
        size_t list = open_chunk(out, MODEL_CHUNK_CHILD_LIST);
        for (int m = 0; m < 4; ++m) {
            size_t at = open_chunk(out, member++);
            opaque_chunk(out, 2, 1 << 20);
            opaque_chunk(out, 3, 1 << 20);
            close_chunk(out, at);
        }
        close_chunk(out, list);
        flush(file, out);
    }
    std::fclose(file);
}

// A mesh list whose members hold big vertex lists, options, SG elements and
// unknown chunks: nearly every byte is passed over.
void write_skip_object(const std::string& path, size_t mib)
{
    const uint32_t members = static_cast<uint32_t>((mib + 7) / 8);
    const uint32_t verts = (6 << 20) / 12;
    const uint32_t member_size = 8 + (4 + 12 * verts) + 8 + (512 << 10) + 8 + (512 << 10) + 8 + (1 << 20);
    FILE* file = create(path);
    Bytes out;
    put_le(out, EOBJ_CHUNK_WRAPPER, 4);
    put_le(out, 10 + 8 + members * (8 + member_size), 4);
    size_t version = open_chunk(out, EOBJ_CHUNK_VERSION);
    out.push_back(0x10);
    out.push_back(0);
    close_chunk(out, version);
    put_le(out, EOBJ_CHUNK_MESH_LIST, 4);
    put_le(out, members * (8 + member_size), 4);
    for (uint32_t m = 0; m < members; ++m) {
        put_le(out, m, 4);
        put_le(out, member_size, 4);
        size_t at = open_chunk(out, EMESH_CHUNK_VERTS);
        put_le(out, verts, 4);
        out.resize(out.size() + 12 * size_t{verts}, 0x3F);
        close_chunk(out, at);
        opaque_chunk(out, EMESH_CHUNK_OPTIONS, 512 << 10);
        opaque_chunk(out, EMESH_CHUNK_SG, 512 << 10);
        opaque_chunk(out, 0x1234, 1 << 20);
        flush(file, out);
    }
    std::fclose(file);
}

// A million chunks, one after another: opaque ones of 4 bytes in a model
// file, version chunks in an object file.
void write_small_chunks(const std::string& folder)
{
    constexpr uint32_t count = 1000000;
    Bytes out;
    for (uint32_t i = 0; i < count; ++i) {
        put_le(out, 0x2000 + i % 7, 4);
        put_le(out, 4, 4);
        put_le(out, i, 4);
    }
    FILE* file = create(folder + "/chunks.model");
    flush(file, out);
    std::fclose(file);
    put_le(out, EOBJ_CHUNK_WRAPPER, 4);
    put_le(out, count * 10, 4);
    for (uint32_t i = 0; i < count; ++i) {
        size_t version = open_chunk(out, EOBJ_CHUNK_VERSION);
        out.push_back(static_cast<uint8_t>(i));
        out.push_back(static_cast<uint8_t>(i >> 8));
        close_chunk(out, version);
    }
    file = create(folder + "/versions.object");
    flush(file, out);
    std::fclose(file);
}

// The values of the decode-heavy mesh's chunks (decode_heavy.h), and of a
// vertex-map table's: `tables` tables of `entries` entries each, their uv
// pairs and values as a texture's (or zeros).
struct BenchValues : layout::Values {
    DecodeHeavy d{};
    int32_t tables = 0;
    int32_t entries = 0;
    bool texture = true;
    int32_t material = 0; // the surface material whose faces are written

    static bool is(const layout::Field& f, const char* name) { return std::strcmp(f.name, name) == 0; }

    uint64_t records(const layout::Field& f) override
    {
        const int32_t n = is(f, "faces") ? d.faces
            : is(f, "materials")         ? d.materials
            : is(f, "facets")            ? d.facets_per_material
            : is(f, "tables")            ? tables
                                         : entries;
        return static_cast<uint64_t>(n);
    }
    double number(const layout::Field& f, uint64_t index) override
    {
        const int32_t i = static_cast<int32_t>(index);
        if (f.name[0] == 'v' && f.name[1] == 'e') // vertex0..2
            return face_word(i, 2 * (f.name[6] - '0'));
        if (f.name[0] == 'm' && f.name[1] == 'a') // map0..2
            return face_word(i, 2 * (f.name[3] - '0') + 1);
        if (is(f, "face"))
            return facet_index(material, i);
        if (is(f, "tmap"))
            return i;
        if (is(f, "u"))
            return texture ? uv_first(i) : 0;
        if (is(f, "v"))
            return texture ? uv_second(i) : 0;
        if (is(f, "unk0"))
            return texture ? vmap_value(i) : 0;
        return 0;
    }
    void string(const layout::Field&, uint64_t index, Bytes& out) override
    {
        material = static_cast<int32_t>(index);
        put_string(out, ("material_" + std::to_string(index)).c_str());
    }
};

// One chunk of `id` with the payload `values` give its layout.
void put_chunk(Bytes& out, uint32_t id, layout::Values& values)
{
    const size_t at = open_chunk(out, id);
    layout::write_payload(id, values, out);
    close_chunk(out, at);
}

void write_decode_object(const std::string& path, int32_t scale)
{
    BenchValues values;
    values.d = decode_heavy(scale);
    values.tables = 2;
    values.entries = values.d.vmap_entries;
    FILE* file = create(path);
    Bytes out;
    size_t list = open_chunk(out, EOBJ_CHUNK_MESH_LIST);
    size_t member = open_chunk(out, 0);
    put_chunk(out, EMESH_CHUNK_FACES, values);
    put_chunk(out, EMESH_CHUNK_SFACE, values);
    put_chunk(out, EMESH_CHUNK_VMAPS_2, values);
    close_chunk(out, member);
    close_chunk(out, list);
    flush(file, out);
    std::fclose(file);
}

// Two unknown chunks of 3 GiB and a last small one: one chunk tree over
// 4 GiB, with holes where the payloads are, so it costs no disk.
void write_sparse_object(const std::string& path)
{
    FILE* file = create(path);
    Bytes out;
    for (int i = 0; i < 2; ++i) {
        put_le(out, 0x1234, 4);
        put_le(out, 0xC0000000u, 4);
        flush(file, out);
        if (fseeko(file, static_cast<off_t>(0xC0000000u), SEEK_CUR) != 0)
            std::exit(1);
    }
    put_le(out, EOBJ_CHUNK_VERSION, 4);
    put_le(out, 2, 4);
    out.push_back(1);
    out.push_back(0);
    flush(file, out);
    std::fclose(file);
}

// A file that holds `out` and nothing more.
void write_whole(const std::string& path, Bytes& out)
{
    FILE* file = create(path);
    flush(file, out);
    std::fclose(file);
}

// One user data string of MIB MiB (256 at most) with no zero byte, and one
// vertex-map table of the same size: the longest fields a file can make.
void write_long_fields(const std::string& folder, size_t mib)
{
    const size_t field = std::min<size_t>(mib, 256) << 20;
    Bytes out;
    size_t at = open_chunk(out, EOBJ_CHUNK_USERDATA);
    out.resize(out.size() + field, 'A');
    close_chunk(out, at);
    write_whole(folder + "/string.object", out);

    BenchValues zeros;
    zeros.tables = 1;
    zeros.entries = static_cast<int32_t>(field / 12);
    zeros.texture = false;
    put_chunk(out, EMESH_CHUNK_VMAPS_2, zeros);
    write_whole(folder + "/table.object", out);
}

// One vertex-map table of 8 M entries at 1024 MiB (96 MiB of arrays, 96 MiB
// at most) whose uv pairs are spread as a texture's are: the table's dump.
void write_vmap_object(const std::string& path, size_t mib)
{
    BenchValues table;
    table.tables = 1;
    table.entries = static_cast<int32_t>((std::min<size_t>(mib, 1024) << 20) / 128);
    Bytes out;
    put_chunk(out, EMESH_CHUNK_VMAPS_2, table);
    write_whole(path, out);
}

// The same table as write_vmap_object's, of any number of entries, written
// as it is made.
void write_long_vmap_object(const std::string& path, uint32_t entries)
{
    FILE* file = create(path);
    Bytes out;
    put_le(out, EMESH_CHUNK_VMAPS_2, 4);
    put_le(out, 4 + 11 + 4 + uint64_t{12} * entries, 4);
    put_le(out, 1, 4);
    out.resize(out.size() + 11, 0);
    put_le(out, entries, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        put_f32(out, uv_first(static_cast<int32_t>(i)));
        put_f32(out, uv_second(static_cast<int32_t>(i)));
        if (out.size() >= (1 << 20))
            flush(file, out);
    }
    for (uint32_t i = 0; i < entries; ++i) {
        put_le(out, static_cast<uint32_t>(vmap_value(static_cast<int32_t>(i))), 4);
        if (out.size() >= (1 << 20))
            flush(file, out);
    }
    flush(file, out);
    std::fclose(file);
}

// The header of a user data chunk that claims 4 GiB, for a string that
// streams in through a pipe after it.
void write_string_header(const std::string& path)
{
    Bytes out;
    put_le(out, EOBJ_CHUNK_USERDATA, 4);
    put_le(out, 0xFFFFFFFFu, 4);
    write_whole(path, out);
}

// An object file as a modeller writes one: the object's chunks, then one
// mesh of `verts` vertices and twice as many faces, with its uv map and its
// material's faces and smoothing groups, 88 bytes a vertex.
Bytes small_object(uint32_t verts)
{
    const uint32_t faces = 2 * verts;
    Bytes out;
    size_t wrapper = open_chunk(out, EOBJ_CHUNK_WRAPPER);
    size_t at = open_chunk(out, EOBJ_CHUNK_VERSION);
    out.push_back(0x10);
    out.push_back(0);
    close_chunk(out, at);
    at = open_chunk(out, EOBJ_CHUNK_FLAGS);
    put_le(out, 0, 4);
    close_chunk(out, at);
    at = open_chunk(out, EOBJ_CHUNK_SURFACES_2);
    put_le(out, 1, 4);
    for (const char* text : {"stone", "default", "def_shaders\\def_vertex", "default", "tex\\stone", ""})
        put_string(out, text);
    for (uint32_t field : {0u, 1u, 0u})
        put_le(out, field, 4);
    close_chunk(out, at);
    at = open_chunk(out, EOBJ_CHUNK_USERDATA);
    put_string(out, "made by make_bench_files");
    close_chunk(out, at);

    size_t list = open_chunk(out, EOBJ_CHUNK_MESH_LIST);
    size_t member = open_chunk(out, 0);
    at = open_chunk(out, EMESH_CHUNK_VERSION);
    out.push_back(0x11);
    out.push_back(0);
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_MESHNAME);
    put_string(out, "rock");
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_BBOX);
    for (float bound : {-1.0f, 0.0f, -1.0f, 1.0f, 2.0f, 1.0f})
        put_f32(out, bound);
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_VERTS);
    put_le(out, verts, 4);
    for (uint32_t i = 0; i < 3 * verts; ++i)
        put_f32(out, static_cast<float>(i % 97) / 97.0f);
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_FACES);
    put_le(out, faces, 4);
    for (uint32_t i = 0; i < faces; ++i)
        for (uint32_t corner = 0; corner < 3; ++corner) {
            put_le(out, (i / 2 + corner) % verts, 4); // vertex
            put_le(out, (i / 2 + corner) % verts, 4); // its uv map entry
        }
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_VMREFS);
    put_le(out, 1, 4);
    out.push_back(1);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_SFACE);
    out.push_back(1);
    out.push_back(0);
    put_string(out, "stone");
    put_le(out, faces, 4);
    for (uint32_t i = 0; i < faces; ++i)
        put_le(out, i, 4);
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_VMAPS_2);
    put_le(out, 1, 4);
    out.resize(out.size() + 8, 0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    put_le(out, verts, 4);
    for (uint32_t i = 0; i < verts; ++i) {
        put_f32(out, uv_first(static_cast<int32_t>(i)));
        put_f32(out, uv_second(static_cast<int32_t>(i)));
    }
    for (uint32_t i = 0; i < verts; ++i)
        put_le(out, i, 4);
    close_chunk(out, at);
    at = open_chunk(out, EMESH_CHUNK_SG);
    for (uint32_t i = 0; i < faces; ++i)
        put_le(out, 0, 4);
    close_chunk(out, at);
    close_chunk(out, member);
    close_chunk(out, list);
    close_chunk(out, wrapper);
    return out;
}

// 2,000 small object files whose sizes spread as a folder of models' do:
// log-normal around 10 KB, from 1 to 200 KB. The same files every time: the
// sizes come from a fixed sequence of pseudo-random numbers.
void write_small_objects(const std::string& folder)
{
    std::string command = "mkdir -p '" + folder + "'";
    if (std::system(command.c_str()) != 0)
        std::exit(1);
    uint64_t state = 0x2545F4914F6CDD1Dull;
    auto uniform = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    for (int i = 0; i < 2000; ++i) {
        // Box and Muller: a standard normal number from two uniform ones.
        const double normal = std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        const double bytes = std::clamp(10240.0 * std::exp(normal), 1024.0, 204800.0);
        Bytes out = small_object(static_cast<uint32_t>(std::max(1.0, (bytes - 300.0) / 88.0)));
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.object", i);
        write_whole(folder + name, out);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--vmap") == 0) {
        write_long_vmap_object(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--skip") == 0) {
        write_skip_object(argv[2], std::strtoul(argv[3], nullptr, 10));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--chunks") == 0) {
        write_small_chunks(argv[2]);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: make_bench_files FOLDER MIB\n       make_bench_files --vmap FILE ENTRIES\n"
                     "       make_bench_files --skip FILE MIB\n       make_bench_files --chunks FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    const size_t mib = std::strtoul(argv[2], nullptr, 10);
    write_model(folder + "/model.bin", mib);
    write_skip_object(folder + "/skip.object", mib);
    write_decode_object(folder + "/decode.object", static_cast<int32_t>(mib));
    write_sparse_object(folder + "/sparse.object");
    write_long_fields(folder, mib);
    write_vmap_object(folder + "/vmap.object", mib);
    write_string_header(folder + "/string.header");
    write_small_objects(folder + "/small");
    return 0;
}
