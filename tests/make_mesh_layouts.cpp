// Writes web/mesh/mesh_layouts.js, the layouts of the chunks the page's mesh
// reader reads, from their description in chunk_kit/chunk_layouts.h, into
// the file named on the command line: make_mesh_layouts
// web/mesh/mesh_layouts.js. The reader takes its ids, record sizes and field
// offsets from there, so that it reads a payload as the fixtures, the seeds
// and the samples write it. tools/regenerate.sh runs it; the default suite
// holds the file to what it writes (tests/mesh_layouts.cmake).
#include "chunk_layouts.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

struct ReadChunk {
    ChunkId id;
    const char* name; // as common/chunk_ids.h spells it
};

// The chunks web/mesh/mesh_read.js reads: the object's materials, for their
// names, and the mesh chunks that draw a mesh.
// clang-format off
#define READ_CHUNK(id) {id, #id}
constexpr ReadChunk read_chunks[] = {
    READ_CHUNK(EOBJ_CHUNK_SURFACES_2),
    READ_CHUNK(EMESH_CHUNK_MESHNAME), READ_CHUNK(EMESH_CHUNK_BBOX), READ_CHUNK(EMESH_CHUNK_VERTS),
    READ_CHUNK(EMESH_CHUNK_FACES), READ_CHUNK(EMESH_CHUNK_SFACE),
};
#undef READ_CHUNK
// clang-format on

const char header[] = R"(// Written by tools/regenerate.sh (tests/make_mesh_layouts.cpp) from
// chunk_kit/chunk_layouts.h, the one description of each chunk's layout that
// the console's fixtures, seeds and tests are made from: do not edit it by
// hand. The layouts of the chunks the mesh reader reads, each with its id,
// its name in common/chunk_ids.h and its fields by name, in payload order.
// A field's offset is its byte offset within its record (or the payload),
// where only fields of a fixed width come before it; a count holds the
// records it announces, with their size where every one is as wide. Numbers
// are little-endian; a string ends in a zero byte.
)";

class Writer {
public:
    // False, with the reason on standard error, for a layout this file
    // cannot say.
    bool chunk(const ReadChunk& read)
    {
        const layout::Fields fields = layout::find(read.id);
        if (!fields.begin)
            return fail(read.name, "has no layout");
        char id[8];
        std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(read.id));
        chunk_ = read.name;
        out_ += std::string("\nexport const ") + read.name + " = {\n";
        line(1, std::string("id: ") + id + ",");
        line(1, std::string("name: \"") + read.name + "\",");
        return group(fields.begin, fields.end, 1);
    }

    const std::string& text() const { return out_; }

private:
    // The fields of [begin, end), one record's, then the record's size
    // where every field in it is of a fixed width, and the closing brace at
    // `depth` - 1.
    bool group(const layout::Field* begin, const layout::Field* end, int depth)
    {
        size_t at = 0;
        bool fixed = true;
        std::set<std::string> names;
        line(depth, "fields: {");
        for (const layout::Field* f = begin; f != end; ++f) {
            if (!names.insert(f->name).second)
                return fail(f->name, "is a second field of that name in its record");
            const size_t width = layout::width(f->type);
            const bool sized = width > 0 || (f->type == layout::Type::bytes && f->sizes == 1);
            if (f->type == layout::Type::records || f->type == layout::Type::optional)
                return fail(f->name, "is a group no count just before announces, or optional fields");
            if (f->type != layout::Type::string && !sized)
                return fail(f->name, "has a type of no fixed width");
            std::string opening = key(f->name) + ": { type: \"" + type_name(f->type) + "\"";
            if (fixed)
                opening += ", offset: " + std::to_string(at);
            if (f->type == layout::Type::bytes)
                opening += ", size: " + std::to_string(f->size[0]);
            if (!f->counts) {
                line(depth + 1, opening + " },");
                at += f->type == layout::Type::bytes ? f->size[0] : width;
                fixed = fixed && sized;
                continue;
            }
            // A count holds the records it announces, which follow it.
            const layout::Field* records = f + 1;
            if (records == end || records->type != layout::Type::records || !records->count ||
                std::strcmp(records->count, f->name) != 0 || records->after_first)
                return fail(f->name, "is a count its records do not follow");
            line(depth + 1, opening + ",");
            line(depth + 2, "records: {");
            const layout::Field* close = layout::group_end(records);
            if (!group(records + 1, close, depth + 3))
                return false;
            line(depth + 1, "},");
            fixed = false;
            f = close;
        }
        line(depth, "},");
        if (fixed)
            line(depth, "size: " + std::to_string(at) + ",");
        line(depth - 1, depth == 1 ? "};" : "},");
        return true;
    }

    void line(int depth, const std::string& text)
    {
        out_ += std::string(4 * static_cast<size_t>(depth), ' ') + text + "\n";
    }

    bool fail(const char* what, const char* why)
    {
        std::fprintf(stderr, "make_mesh_layouts: %s%s%s %s\n", chunk_.c_str(), chunk_.empty() ? "" : ": ", what, why);
        return false;
    }

    // A field's name as a key: quoted unless it is a name of its own.
    static std::string key(const char* name)
    {
        bool plain = std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_';
        for (const char* c = name; *c; ++c)
            plain = plain && (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_');
        return plain ? name : "\"" + std::string(name) + "\"";
    }

    static const char* type_name(layout::Type type)
    {
        switch (type) {
        case layout::Type::i8:
            return "i8";
        case layout::Type::u8:
            return "u8";
        case layout::Type::i16:
            return "i16";
        case layout::Type::u16:
            return "u16";
        case layout::Type::i32:
            return "i32";
        case layout::Type::u32:
            return "u32";
        case layout::Type::i64:
            return "i64";
        case layout::Type::u64:
            return "u64";
        case layout::Type::f32:
            return "f32";
        case layout::Type::string:
            return "string";
        default:
            return "bytes";
        }
    }

    std::string out_ = header;
    std::string chunk_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_mesh_layouts FILE (web/mesh/mesh_layouts.js)\n");
        return 1;
    }
    Writer writer;
    for (const ReadChunk& read : read_chunks)
        if (!writer.chunk(read))
            return 1;
    const std::string& text = writer.text();
    return write_file(argv[1], Bytes(text.begin(), text.end())) ? 0 : 1;
}
