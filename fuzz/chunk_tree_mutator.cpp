#include "chunk_tree_mutator.h"

#include "buffer_sizes.h"
#include "chunk_ids.h"
#include "chunk_layouts.h"
#include "little_endian.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

// What a node is. Its depth says where it stands: 0 at the top level, 1 among
// a mesh list's members, 2 inside a member. A wrapper mark is the wrapper's
// 8-byte header, which the walker steps into wherever it stands; stray bytes
// are what follows the last whole header of a level.
enum class Kind : uint8_t { chunk, wrapper, list, member, stray };

struct Node {
    Kind kind;
    uint8_t depth;
    uint32_t id; // chunk id, or member number
    uint32_t at; // a chunk's payload or stray bytes, in the arena
    uint32_t length;
};

struct Tree {
    std::vector<Node> nodes;    // in file order, each container before what it holds
    std::vector<uint8_t> arena; // payloads and stray bytes
};

// Inputs stay near a few windows, whatever libFuzzer allows: a walk over a
// larger one reaches nothing that a smaller one does not, and each byte more
// is more to print. On small buffers that is a few hundred bytes.
constexpr size_t soft_cap = std::min(size_t{2048}, 4 * window_size);
// Past this, the largest chunks go first: room for one vertex-map table
// longer than the payload's window (a seed holds one), not for two. On small
// buffers a few windows already fit under the soft cap.
constexpr size_t hard_cap = std::max(4 * soft_cap, window_size + window_size / 2);
constexpr size_t max_nodes = 1 << 14;

using Random = std::minstd_rand;

uint32_t below(Random& random, uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random() % n); }

bool one_in(Random& random, uint32_t n) { return below(random, n) == 0; }

// The two trees a call may need, kept from call to call: once warm, a call
// allocates nothing.
Tree& tree(int which)
{
    static Tree trees[2];
    Tree& t = trees[which];
    if (t.nodes.capacity() == 0) {
        t.nodes.reserve(max_nodes);
        t.arena.reserve(size_t{4} << 20);
    }
    return t;
}

void add(Tree& t, Kind kind, uint8_t depth, uint32_t id, const uint8_t* bytes, size_t length)
{
    if (t.nodes.size() == max_nodes)
        return;
    const uint32_t at = static_cast<uint32_t>(t.arena.size());
    t.arena.insert(t.arena.end(), bytes, bytes + length);
    t.nodes.push_back(Node{kind, depth, id, at, static_cast<uint32_t>(length)});
}

// One level of the tree, headers back to back and then stray bytes, as the
// walker reads it: at the top level a wrapper mark is stepped into and a mesh
// list holds members; a member holds chunks. A size past the level's end
// takes what there is.
void parse_level(Tree& t, const uint8_t* data, size_t size, uint8_t depth)
{
    size_t pos = 0;
    while (size - pos >= 8) {
        const uint32_t id = load_le<uint32_t>(data + pos);
        if (depth == 0 && id == EOBJ_CHUNK_WRAPPER) {
            add(t, Kind::wrapper, 0, id, nullptr, 0);
            pos += 8;
            continue;
        }
        const size_t body = std::min<size_t>(load_le<uint32_t>(data + pos + 4), size - pos - 8);
        if ((depth == 0 && id == EOBJ_CHUNK_MESH_LIST) || depth == 1) {
            add(t, depth == 0 ? Kind::list : Kind::member, depth, id, nullptr, 0);
            parse_level(t, data + pos + 8, body, static_cast<uint8_t>(depth + 1));
        } else {
            add(t, Kind::chunk, depth, id, data + pos + 8, body);
        }
        pos += 8 + body;
    }
    if (pos < size)
        add(t, Kind::stray, depth, 0, data + pos, size - pos);
}

void parse(Tree& t, const uint8_t* data, size_t size)
{
    t.nodes.clear();
    t.arena.clear();
    parse_level(t, data, size, 0);
}

// Where the subtree of node `i` ends.
size_t subtree_end(const Tree& t, size_t i)
{
    size_t end = i + 1;
    while (end < t.nodes.size() && t.nodes[end].depth > t.nodes[i].depth)
        ++end;
    return end;
}

// Stray bytes stay the last thing of their level, where a parse finds them:
// written anywhere else they would be read as a header. Nodes are added
// before them.
bool closes_level(const Tree& t, size_t i) { return i < t.nodes.size() && t.nodes[i].kind == Kind::stray; }

// A place between two top-level nodes, chosen at random.
size_t top_level_place(const Tree& t, Random& random)
{
    size_t where = below(random, static_cast<uint32_t>(t.nodes.size() + 1));
    while (where < t.nodes.size() && t.nodes[where].depth != 0)
        ++where;
    if (where == t.nodes.size() && where > 0 && closes_level(t, where - 1) && t.nodes[where - 1].depth == 0)
        --where;
    return where;
}

// Where a node added at the end of list or member `i` goes.
size_t end_inside(const Tree& t, size_t i)
{
    const size_t end = subtree_end(t, i);
    return end > i + 1 && closes_level(t, end - 1) && t.nodes[end - 1].depth == t.nodes[i].depth + 1 ? end - 1 : end;
}

// The walker's own ids, which are ordinary chunks inside a member only: at
// the top level a chunk of either would be read as a list or a wrapper.
bool walker_id(uint32_t id) { return id == EOBJ_CHUNK_MESH_LIST || id == EOBJ_CHUNK_WRAPPER; }

// Every node's size once written, its header included.
const std::vector<uint32_t>& written_sizes(const Tree& t)
{
    static std::vector<uint32_t> sizes;
    sizes.assign(t.nodes.size(), 0);
    uint64_t pending[4] = {0, 0, 0, 0}; // bytes of the nodes seen at each depth, for their container
    for (size_t i = t.nodes.size(); i-- > 0;) {
        const Node& n = t.nodes[i];
        uint64_t size = n.kind == Kind::stray ? n.length : 8 + uint64_t{n.kind == Kind::chunk ? n.length : 0};
        if (n.kind == Kind::list || n.kind == Kind::member) {
            size += pending[n.depth + 1];
            pending[n.depth + 1] = 0;
        }
        sizes[i] = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
        pending[n.depth] += size;
    }
    return sizes;
}

// The whole file's size once written.
size_t written_size(const Tree& t)
{
    const std::vector<uint32_t>& sizes = written_sizes(t);
    size_t total = 0;
    for (size_t i = 0; i < t.nodes.size(); ++i)
        if (t.nodes[i].depth == 0)
            total += sizes[i];
    return total;
}

// Where the size fields of the last write stand, for damage.
struct SizeFields {
    size_t at[64];
    size_t count;
};

// Writes the tree with every size filled in, as much as `max` allows.
size_t write_tree(const Tree& t, uint8_t* out, size_t max, SizeFields& fields)
{
    const uint64_t total = written_size(t);
    const std::vector<uint32_t>& sizes = written_sizes(t);
    fields.count = 0;
    size_t pos = 0;
    auto put = [&](const uint8_t* bytes, size_t n) {
        const size_t step = std::min(n, max - pos);
        std::memcpy(out + pos, bytes, step);
        pos += step;
    };
    auto put_header = [&](uint32_t id, uint64_t size) {
        uint8_t header[8];
        const uint32_t size32 = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
        for (int b = 0; b < 4; ++b) {
            header[b] = static_cast<uint8_t>(id >> (8 * b));
            header[4 + b] = static_cast<uint8_t>(size32 >> (8 * b));
        }
        if (fields.count < std::size(fields.at) && pos + 8 <= max)
            fields.at[fields.count++] = pos + 4;
        put(header, 8);
    };
    for (size_t i = 0; i < t.nodes.size() && pos < max; ++i) {
        const Node& n = t.nodes[i];
        switch (n.kind) {
        case Kind::chunk:
            put_header(n.id, n.length);
            put(t.arena.data() + n.at, n.length);
            break;
        case Kind::wrapper:
            put_header(n.id, total - std::min<uint64_t>(total, pos + 8));
            break;
        case Kind::list:
        case Kind::member:
            put_header(n.id, sizes[i] - 8);
            break;
        case Kind::stray:
            put(t.arena.data() + n.at, n.length);
            break;
        }
    }
    return pos;
}

// Every id a chunk at `depth` may carry: the decoded ones, one that no case
// knows, and inside a member the walker's own.
uint32_t any_chunk_id(Random& random, uint8_t depth)
{
    constexpr size_t decoded = std::size(decoded_chunks);
    const uint32_t pick = below(random, decoded + (depth == 2 ? 3 : 1));
    if (pick < decoded)
        return decoded_chunks[pick].id;
    return pick == decoded    ? 0x1003u
        : pick == decoded + 1 ? uint32_t{EOBJ_CHUNK_MESH_LIST}
                              : uint32_t{EOBJ_CHUNK_WRAPPER};
}

// A decoded mesh chunk's id, what a member holds.
uint32_t any_mesh_id(Random& random)
{
    uint32_t chosen = EMESH_CHUNK_VERSION;
    uint32_t seen = 0;
    for (const DecodedChunk& decoded : decoded_chunks)
        if (is_mesh_chunk(decoded.id) && below(random, ++seen) == 0)
            chosen = decoded.id;
    return chosen;
}

// A record count for a template: mostly a few, now and then as many as make
// a loop's count land in each of libFuzzer's hit-count buckets.
uint32_t template_count(Random& random)
{
    static constexpr uint32_t many[] = {4, 7, 8, 15, 16, 31, 32};
    return one_in(random, 4) ? many[below(random, std::size(many))] : below(random, 4);
}

// The values of a new payload of a decoded id's layout (chunk_kit/chunk_layouts.h):
// each number its default or drawn at random, the first count a few or many,
// a count inside a record mostly fewer, a string now and then empty, one of
// the lengths a bytes field admits for the whole chunk, and now and then no
// optional fields.
class TemplateValues : public layout::Values {
public:
    explicit TemplateValues(Random& random) : random_(random), length_(below(random, 3)) {}

    uint64_t records(const layout::Field&) override
    {
        const bool first = first_;
        first_ = false;
        return first || !one_in(random_, 2) ? template_count(random_) : below(random_, 3);
    }
    double number(const layout::Field& field, uint64_t) override
    {
        if (one_in(random_, 2))
            return field.value;
        const uint32_t bits = static_cast<uint32_t>(random_());
        switch (field.type) {
        case layout::Type::i8:
            return static_cast<int8_t>(bits);
        case layout::Type::u8:
            return static_cast<uint8_t>(bits);
        case layout::Type::i16:
            return static_cast<int16_t>(bits);
        case layout::Type::u16:
            return static_cast<uint16_t>(bits);
        case layout::Type::i32:
            return static_cast<int32_t>(bits);
        case layout::Type::i64:
            return static_cast<double>(static_cast<int64_t>(wide_bits(bits)));
        case layout::Type::u64:
            return static_cast<double>(wide_bits(bits));
        case layout::Type::f32: {
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        default:
            return bits;
        }
    }
    void string(const layout::Field& field, uint64_t, std::vector<uint8_t>& out) override
    {
        put_string(out, one_in(random_, 4) ? "" : field.text);
    }
    uint32_t bytes_size(const layout::Field& field) override { return field.size[length_ % field.sizes]; }
    bool optional_fields(const layout::Field&) override { return !one_in(random_, 4); }

private:
    // 64 bits, from `bits` and two more draws of 31 bits each.
    uint64_t wide_bits(uint32_t bits)
    {
        return uint64_t{bits} << 33 ^ static_cast<uint64_t>(random_()) << 2 ^ static_cast<uint64_t>(random_());
    }

    Random& random_;
    uint32_t length_;
    bool first_ = true;
};

// A small payload that fits the layout of `id`, counts and all; a few random
// bytes for an id without one.
void template_payload(uint32_t id, Random& random, std::vector<uint8_t>& out)
{
    TemplateValues values(random);
    if (!layout::write_payload(id, values, out))
        out.resize(out.size() + below(random, 6), static_cast<uint8_t>(random()));
}

Node new_chunk(Tree& t, uint8_t depth, uint32_t id, Random& random)
{
    const uint32_t at = static_cast<uint32_t>(t.arena.size());
    template_payload(id, random, t.arena);
    return Node{Kind::chunk, depth, id, at, static_cast<uint32_t>(t.arena.size() - at)};
}

// The member number the walker expects at node `i`: one more for every
// member before it that was walked.
uint32_t expected_member_at(const Tree& t, size_t i)
{
    uint32_t expected = 0;
    for (size_t j = 0; j < i; ++j)
        if (t.nodes[j].kind == Kind::member && t.nodes[j].id == expected)
            ++expected;
    return expected;
}

// A member numbered as the walker expects it at `where`, holding a few mesh
// chunks.
void add_member(Tree& t, size_t where, Random& random)
{
    Node added[4] = {Node{Kind::member, 1, expected_member_at(t, where), 0, 0}};
    const uint32_t chunks = 1 + below(random, 3);
    for (uint32_t c = 0; c < chunks; ++c)
        added[1 + c] = new_chunk(t, 2, any_mesh_id(random), random);
    t.nodes.insert(t.nodes.begin() + static_cast<std::ptrdiff_t>(where), added, added + 1 + chunks);
}

// One node, chosen evenly among those `wanted` accepts; false if none does.
template <class Wanted>
bool pick(const Tree& t, Random& random, size_t& chosen, Wanted wanted)
{
    uint32_t seen = 0;
    for (size_t i = 0; i < t.nodes.size(); ++i)
        if (wanted(t.nodes[i]) && below(random, ++seen) == 0)
            chosen = i;
    return seen > 0;
}

bool is_chunk(const Node& n) { return n.kind == Kind::chunk; }

// The count a layout opens with, at its offset and width: where a mutation
// reaches the records it announces. Found in the layouts once per id.
bool count_field(uint32_t id, size_t& offset, size_t& width)
{
    struct Count {
        bool found;
        size_t offset, width;
    };
    static const auto counts = [] {
        std::array<Count, std::size(decoded_chunks)> found{};
        for (size_t i = 0; i < found.size(); ++i)
            found[i].found = layout::leading_count(decoded_chunks[i].id, found[i].offset, found[i].width);
        return found;
    }();
    for (size_t i = 0; i < counts.size(); ++i)
        if (decoded_chunks[i].id == id && counts[i].found) {
            offset = counts[i].offset;
            width = counts[i].width;
            return true;
        }
    return false;
}

uint32_t interesting_count(Random& random, uint32_t now)
{
    static constexpr uint32_t values[] = {0, 1, 2, 3, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x10000u, 85899346u};
    switch (below(random, 3)) {
    case 0:
        return values[below(random, std::size(values))];
    case 1:
        return now + (one_in(random, 2) ? 1u : 0xFFFFFFFFu);
    default:
        return below(random, 40);
    }
}

// A chunk payload's bytes through libFuzzer's own byte mutations, in a copy at
// the arena's end with room to grow a little.
void mutate_payload(Tree& t, Node& n)
{
    const size_t room = std::min<size_t>(2 * n.length + 64, 2048);
    const size_t at = t.arena.size();
    t.arena.resize(at + std::max<size_t>(room, n.length));
    std::memmove(t.arena.data() + at, t.arena.data() + n.at, n.length);
    const size_t size = LLVMFuzzerMutate(t.arena.data() + at, n.length, std::max<size_t>(room, n.length));
    t.arena.resize(at + size);
    n.at = static_cast<uint32_t>(at);
    n.length = static_cast<uint32_t>(size);
}

// Changes one thing in the tree; false when the chosen change had nothing to
// change.
bool mutate_tree(Tree& t, Random& random)
{
    std::vector<Node>& nodes = t.nodes;
    size_t i = 0;
    // Weighted toward what keeps the walk going into the members: new chunks
    // and new members, numbered as the walker expects them.
    static constexpr uint8_t weighted[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 4, 5, 6};
    switch (weighted[below(random, std::size(weighted))]) {
    case 0: // a payload's bytes
        if (!pick(t, random, i, is_chunk))
            return false;
        mutate_payload(t, nodes[i]);
        return true;
    case 1: { // a new chunk, at the top level or inside a member
        if (nodes.size() + 1 >= max_nodes)
            return false;
        size_t where = 0;
        uint8_t depth = 0;
        if (pick(t, random, i, [](const Node& n) { return n.kind == Kind::member; }) && !one_in(random, 3)) {
            where = end_inside(t, i);
            depth = 2;
        } else {
            where = top_level_place(t, random);
        }
        const Node chunk = new_chunk(t, depth, depth == 2 ? any_mesh_id(random) : any_chunk_id(random, 0), random);
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(where), chunk);
        return true;
    }
    case 2: // a new member, first in a list or after a member
        if (nodes.size() + 4 >= max_nodes ||
            !pick(t, random, i, [](const Node& n) { return n.kind == Kind::list || n.kind == Kind::member; }))
            return false;
        add_member(t, nodes[i].kind == Kind::list ? i + 1 : subtree_end(t, i), random);
        return true;
    case 3: { // a node and what it holds, twice
        if (nodes.empty())
            return false;
        i = below(random, static_cast<uint32_t>(nodes.size()));
        if (closes_level(t, i))
            return false;
        const size_t end = subtree_end(t, i);
        if (nodes.size() + (end - i) >= max_nodes)
            return false;
        nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(end), nodes.begin() + static_cast<std::ptrdiff_t>(i),
                     nodes.begin() + static_cast<std::ptrdiff_t>(end));
        return true;
    }
    case 4: // another id, its payload kept
        if (!pick(t, random, i, is_chunk))
            return false;
        nodes[i].id =
            nodes[i].depth == 2 && !one_in(random, 4) ? any_mesh_id(random) : any_chunk_id(random, nodes[i].depth);
        return true;
    case 5: { // a count
        size_t offset = 0, width = 0;
        if (!pick(t, random, i, [](const Node& n) {
                size_t o, w;
                return n.kind == Kind::chunk && count_field(n.id, o, w);
            }))
            return false;
        Node& n = nodes[i];
        count_field(n.id, offset, width);
        if (n.length < offset + width)
            return false;
        uint8_t* field = t.arena.data() + n.at + offset;
        const uint32_t now = width == 4 ? load_le<uint32_t>(field) : load_le<uint16_t>(field);
        const uint32_t value = interesting_count(random, now);
        for (size_t b = 0; b < width; ++b)
            field[b] = static_cast<uint8_t>(value >> (8 * b));
        return true;
    }
    default: { // a payload made anew for its id
        if (!pick(t, random, i, is_chunk))
            return false;
        const Node fresh = new_chunk(t, nodes[i].depth, nodes[i].id, random);
        nodes[i].at = fresh.at;
        nodes[i].length = fresh.length;
        return true;
    }
    }
}

// Now and then the written file is damaged on purpose: a size made wrong, the
// file cut, or stray bytes where a header should start.
size_t damage(uint8_t* data, size_t size, size_t max_size, const SizeFields& fields, Random& random)
{
    switch (below(random, 3)) {
    case 0: {
        if (fields.count == 0)
            return size;
        const size_t at = fields.at[below(random, static_cast<uint32_t>(fields.count))];
        uint32_t value = load_le<uint32_t>(data + at);
        static constexpr uint32_t wrong[] = {0, 1, 7, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu};
        value = one_in(random, 2) ? wrong[below(random, std::size(wrong))] : value + below(random, 33) - 16;
        for (size_t b = 0; b < 4; ++b)
            data[at + b] = static_cast<uint8_t>(value >> (8 * b));
        return size;
    }
    case 1:
        return below(random, static_cast<uint32_t>(size + 1));
    default: {
        const size_t stray = 1 + below(random, 7);
        if (size + stray > max_size)
            return size;
        const size_t at = fields.count > 0 && !one_in(random, 4)
            ? fields.at[below(random, static_cast<uint32_t>(fields.count))] - 4
            : below(random, static_cast<uint32_t>(size + 1));
        std::memmove(data + at + stray, data + at, size - at);
        for (size_t b = 0; b < stray; ++b)
            data[at + b] = static_cast<uint8_t>(random());
        return size + stray;
    }
    }
}

// Now and then a file gets a mesh list of walked members where it has none,
// or one more walked member at the end of a list it has: the walk then goes
// into the members, and on from one to the next.
void deepen(Tree& t, Random& random)
{
    if (t.nodes.size() + 16 >= max_nodes)
        return;
    size_t list = 0;
    if (pick(t, random, list, [](const Node& n) { return n.kind == Kind::list; })) {
        add_member(t, end_inside(t, list), random);
        return;
    }
    const size_t where = top_level_place(t, random);
    t.nodes.insert(t.nodes.begin() + static_cast<std::ptrdiff_t>(where),
                   Node{Kind::list, 0, EOBJ_CHUNK_MESH_LIST, 0, 0});
    const uint32_t members = 1 + below(random, 3);
    for (uint32_t m = 0; m < members; ++m)
        add_member(t, subtree_end(t, where), random);
}

// Past the caps, nodes go: the largest chunks while the file is past the hard
// cap, then chunks and stray bytes from a node chosen at random on, until the
// soft cap is met; the lists and members that hold the rest stay, unless they
// alone are past it. Sizes are computed once and the nodes dropped in one
// pass, however large the input.
void cap_size(Tree& t, Random& random)
{
    std::vector<Node>& nodes = t.nodes;
    const std::vector<uint32_t>& sizes = written_sizes(t);
    uint64_t total = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].depth == 0)
            total += sizes[i];
    if (total <= soft_cap || nodes.size() <= 1)
        return;
    static std::vector<size_t> leaves;
    static std::vector<uint8_t> dropped;
    leaves.clear();
    dropped.assign(nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].kind == Kind::chunk || nodes[i].kind == Kind::stray)
            leaves.push_back(i);
    size_t kept = nodes.size();
    // A chunk or stray bytes add their own size to every container's: dropped,
    // they take exactly that off the file.
    auto drop = [&](size_t i) {
        dropped[i] = 1;
        total -= sizes[i];
        --kept;
    };
    if (total > hard_cap) {
        std::sort(leaves.begin(), leaves.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
        for (size_t k = 0; k < leaves.size() && total > hard_cap && kept > 1; ++k)
            drop(leaves[k]);
        std::sort(leaves.begin(), leaves.end());
    }
    const size_t start = below(random, static_cast<uint32_t>(leaves.size()));
    for (size_t k = 0; k < leaves.size() && total > soft_cap && kept > 1; ++k) {
        const size_t i = leaves[(start + k) % leaves.size()];
        if (!dropped[i])
            drop(i);
    }
    // Only headers are left: the last of them go, each the last node of the
    // file and so holding nothing.
    for (size_t i = nodes.size(); i-- > 0 && total > soft_cap && kept > 1;)
        if (!dropped[i]) {
            dropped[i] = 1;
            total -= 8;
            --kept;
        }
    size_t to = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!dropped[i])
            nodes[to++] = nodes[i];
    nodes.resize(to);
}

size_t write_mutated(Tree& t, uint8_t* out, size_t max_size, Random& random, bool& damaged)
{
    if (one_in(random, 3))
        deepen(t, random);
    cap_size(t, random);
    SizeFields fields;
    size_t size = write_tree(t, out, max_size, fields);
    damaged = one_in(random, 4);
    if (damaged)
        size = damage(out, size, max_size, fields, random);
    return size;
}

} // namespace

size_t mutate_chunk_tree(uint8_t* data, size_t size, size_t max_size, unsigned seed, bool* broken)
{
    Random random(seed);
    bool damaged = true;
    // Now and then plain byte mutations over the whole file, which reach what
    // no tree can hold.
    if (one_in(random, 5) && size <= hard_cap) {
        size = LLVMFuzzerMutate(data, size, std::min(max_size, std::max(size, soft_cap)));
    } else {
        Tree& t = tree(0);
        parse(t, data, size);
        for (int tries = 0; tries < 8 && !mutate_tree(t, random); ++tries) {}
        size = write_mutated(t, data, max_size, random, damaged);
    }
    if (broken)
        *broken = damaged;
    return size;
}

size_t rewrite_chunk_tree(const uint8_t* data, size_t size, uint8_t* out, size_t max_size)
{
    Tree& t = tree(0);
    parse(t, data, size);
    SizeFields fields;
    return write_tree(t, out, max_size, fields);
}

void chunk_template(uint32_t id, unsigned seed, std::vector<uint8_t>& out)
{
    Random random(seed);
    template_payload(id, random, out);
}

size_t cross_chunk_trees(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2, uint8_t* out,
                         size_t max_out_size, unsigned seed)
{
    Random random(seed);
    Tree& into = tree(0);
    Tree& from = tree(1);
    parse(into, data1, size1);
    parse(from, data2, size2);
    size_t i = 0;
    bool damaged = false;
    if (from.nodes.empty() || !pick(from, random, i, [](const Node& n) { return n.kind != Kind::stray; }))
        return write_mutated(into, out, max_out_size, random, damaged);
    const size_t end = subtree_end(from, i);
    if (into.nodes.size() + (end - i) + 2 >= max_nodes)
        return write_mutated(into, out, max_out_size, random, damaged);
    // Where the graft goes: a member among members, a chunk inside a member or
    // at the top level, a list or a wrapper mark at the top level.
    const Node& root = from.nodes[i];
    size_t where = 0;
    uint8_t depth = 0;
    size_t target = 0;
    if (root.kind == Kind::member) {
        if (!pick(into, random, target, [](const Node& n) { return n.kind == Kind::list; }))
            return write_mutated(into, out, max_out_size, random, damaged);
        where = end_inside(into, target);
        depth = 1;
    } else if (root.kind == Kind::chunk &&
               pick(into, random, target, [](const Node& n) { return n.kind == Kind::member; }) &&
               (!one_in(random, 3) || walker_id(root.id))) {
        where = end_inside(into, target);
        depth = 2;
    } else if (root.kind == Kind::chunk && walker_id(root.id)) {
        return write_mutated(into, out, max_out_size, random, damaged);
    } else {
        where = top_level_place(into, random);
    }
    const uint8_t shift = static_cast<uint8_t>(depth - root.depth);
    for (size_t j = end; j-- > i;) {
        Node n = from.nodes[j];
        const uint32_t at = static_cast<uint32_t>(into.arena.size());
        const auto bytes = from.arena.begin() + static_cast<std::ptrdiff_t>(n.at);
        into.arena.insert(into.arena.end(), bytes, bytes + static_cast<std::ptrdiff_t>(n.length));
        n.at = at;
        n.depth = static_cast<uint8_t>(n.depth + shift);
        into.nodes.insert(into.nodes.begin() + static_cast<std::ptrdiff_t>(where), n);
    }
    return write_mutated(into, out, max_out_size, random, damaged);
}
