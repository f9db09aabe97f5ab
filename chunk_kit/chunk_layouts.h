// Every decoded chunk's layout, written down once, as data: its fields in
// order with their types, which field counts which records, and a default
// value for each field. Whatever writes a payload on purpose makes it from
// here (write_payload below): the fixtures' valid payloads, the fuzz seeds,
// the mutator's new payloads and the counts it aims at, the hostile-count
// and long-field rows, and the bench's large chunks. object_dump itself
// reads each layout in its own hand-written case of dump_chunk
// (object_dump/chunk_decoder.cpp); the default suite holds the two together
// (tests/chunk_layouts_test.cpp): every decoded id has a layout here, and
// its default payload decodes whole, to its last byte.
//
// A layout is the chunk_id line and the fields after it, up to the next
// chunk_id. A records group repeats the fields up to its end once for each
// record that its count announces; groups nest. The fields after optional(),
// outside every group, are read only where the payload holds them: a payload
// that ends before them is whole too.
#pragma once

#include "chunk_ids.h"
#include "fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace layout {

// clang-format off
enum class Type : uint8_t {
    chunk,          // where a layout starts: `value` is its id
    i8, u8, i16, u16, i32, u32, i64, u64, f32, // little-endian numbers: every width a payload can hold
    string,         // zero-terminated
    bytes,          // bytes the layout does not interpret
    records,        // the fields up to the matching end, once per record
    end,
    optional,       // the fields from here to the layout's end may be absent
};
// clang-format on

struct Field {
    Type type;
    const char* name;
    double value;      // a number's default; for records, how many there are by default
    const char* text;  // a string's default
    bool counts;       // a number that counts the records of a later group named after it
    const char* count; // records: the count field that announces them; none: as many as the payload holds
    bool after_first;  // records: in every record of the enclosing group but the first
    uint8_t fill;      // bytes: the byte each of them holds by default
    uint8_t sizes;     // bytes: how many lengths the layout admits, the same in every record of a chunk
    uint32_t size[3];  // bytes: those lengths, the default first
};

constexpr Field number(Type type, const char* name, double value, bool counts = false)
{
    return Field{type, name, value, nullptr, counts, nullptr, false, 0, 0, {0, 0, 0}};
}

constexpr Field chunk_id(ChunkId id) { return number(Type::chunk, "", id); }
constexpr Field i8(const char* name, double value) { return number(Type::i8, name, value); }
constexpr Field u8(const char* name, double value) { return number(Type::u8, name, value); }
constexpr Field i16(const char* name, double value) { return number(Type::i16, name, value); }
constexpr Field u16(const char* name, double value) { return number(Type::u16, name, value); }
constexpr Field i32(const char* name, double value) { return number(Type::i32, name, value); }
constexpr Field u32(const char* name, double value) { return number(Type::u32, name, value); }
// A default of 64 bits is exact up to 2^53, as a double holds it.
constexpr Field i64(const char* name, double value) { return number(Type::i64, name, value); }
constexpr Field u64(const char* name, double value) { return number(Type::u64, name, value); }
constexpr Field f32(const char* name, double value) { return number(Type::f32, name, value); }
// A count: the records of the group named after it, `records` by default.
// Signed, as the file's counts are, where 0 or less announces none; an
// unsigned one announces up to 0xFFFF or 0xFFFFFFFF.
constexpr Field count16(const char* name, double records) { return number(Type::i16, name, records, true); }
constexpr Field count16u(const char* name, double records) { return number(Type::u16, name, records, true); }
constexpr Field count32(const char* name, double records) { return number(Type::i32, name, records, true); }
constexpr Field count32u(const char* name, double records) { return number(Type::u32, name, records, true); }

constexpr Field string(const char* name, const char* text)
{
    return Field{Type::string, name, 0, text, false, nullptr, false, 0, 0, {0, 0, 0}};
}

// `size` bytes of `fill`; with `or_a` and `or_b`, one of three lengths.
constexpr Field bytes(const char* name, uint32_t size, uint8_t fill = 0)
{
    return Field{Type::bytes, name, 0, nullptr, false, nullptr, false, fill, 1, {size, 0, 0}};
}
constexpr Field bytes(const char* name, uint32_t size, uint32_t or_a, uint32_t or_b)
{
    return Field{Type::bytes, name, 0, nullptr, false, nullptr, false, 0, 3, {size, or_a, or_b}};
}

// The records the count field `count` announces.
constexpr Field records(const char* count)
{
    return Field{Type::records, count, 0, nullptr, false, count, false, 0, 0, {0, 0, 0}};
}
// ...in every record of the enclosing group but the first.
constexpr Field records_after_first(const char* count)
{
    return Field{Type::records, count, 0, nullptr, false, count, true, 0, 0, {0, 0, 0}};
}
// Records that no field counts: as many as the payload holds, `records` by
// default.
constexpr Field records_to_the_end(const char* name, double records)
{
    return Field{Type::records, name, records, nullptr, false, nullptr, false, 0, 0, {0, 0, 0}};
}
constexpr Field end() { return Field{Type::end, "", 0, nullptr, false, nullptr, false, 0, 0, {0, 0, 0}}; }
// The fields after it are read only where the payload holds them.
constexpr Field optional() { return Field{Type::optional, "", 0, nullptr, false, nullptr, false, 0, 0, {0, 0, 0}}; }

// In the order of decoded_chunks (common/chunk_ids.h). The defaults are the
// fuzz seeds' values (fuzz/corpus/chunk/, one file per id).
// clang-format off
constexpr Field chunk_layouts[] = {
    chunk_id(EOBJ_CHUNK_VERSION), i16("version", 1),
    chunk_id(EOBJ_CHUNK_FLAGS), i32("flags", -1),
    chunk_id(EOBJ_CHUNK_SURFACES_2), count32("materials", 1),
    records("materials"),
        string("name", "wood"), string("engine_char", "default"), string("compil_char", "s"),
        string("game_char", "g"), string("txt_path", "t"), string("unk", ""),
        u32("flags", 1), u32("unk0", 2), u32("unk1", 3),
    end(),
    chunk_id(EOBJ_CHUNK_0911), bytes("unknown", 4),
    chunk_id(EOBJ_CHUNK_USERDATA), string("text", "user data"),
    chunk_id(EOBJ_CHUNK_REVISION), string("creator", "alice"), u32("time", 1), u32("not shown", 2),
        string("last_creator", "bob"), u32("last_time", 3),
    chunk_id(EOBJ_CHUNK_LOD_REF), i8("lod_ref", -1),

    chunk_id(EMESH_CHUNK_VERSION), i16("version", 17),
    chunk_id(EMESH_CHUNK_MESHNAME), string("name", "mesh"),
    chunk_id(EMESH_CHUNK_FLAGS), i8("flags", 3),
    chunk_id(EMESH_CHUNK_BBOX), f32("x0", -1), f32("y0", -2), f32("z0", -3), f32("x1", 1), f32("y1", 2), f32("z1", 3),
    chunk_id(EMESH_CHUNK_VERTS), count32("verts", 2),
    records("verts"), f32("x", 0), f32("y", 0), f32("z", 0), end(),
    chunk_id(EMESH_CHUNK_FACES), count32("faces", 1),
    records("faces"), i32("vertex0", 0), i32("map0", 10), i32("vertex1", 1), i32("map1", 11), i32("vertex2", 2),
        i32("map2", 12),
    end(),
    // An entry is 9, 17 or 25 bytes: its size follows from the payload's.
    chunk_id(EMESH_CHUNK_VMREFS), count32("uvmaps", 1),
    records("uvmaps"), u8("lead", 0), i32("tmap", 2), i32("ind", 7), bytes("rest", 8, 0, 16), end(),
    chunk_id(EMESH_CHUNK_SFACE), count16("materials", 1),
    records("materials"),
        string("name", "m"), count32("facets", 2),
        records("facets"), i32("face", 4), end(),
    end(),
    chunk_id(EMESH_CHUNK_OPTIONS), optional(), u32("option0", 0), u32("option1", 0),
    chunk_id(EMESH_CHUNK_VMAPS_2), count32("tables", 2),
    records("tables"),
        bytes("lead", 8), i8("unk", -1), i16("tmap", 5), count32("cnt", 1),
        records("cnt"), f32("u", 0.5), f32("v", 1), end(),
        records("cnt"), i32("unk0", 3), end(),
        records_after_first("cnt"), i32("third", 7), end(),
    end(),
    chunk_id(EMESH_CHUNK_SG), records_to_the_end("elements", 2), u32("group", 0), end(),
};
// clang-format on

// The fields of one layout, [begin, end); both null for an id without one.
struct Fields {
    const Field* begin;
    const Field* end;
};

inline Fields find(uint32_t id)
{
    const Field* const last = std::end(chunk_layouts);
    for (const Field* f = chunk_layouts; f != last; ++f)
        if (f->type == Type::chunk && f->value == id) {
            const Field* end = f + 1;
            while (end != last && end->type != Type::chunk)
                ++end;
            return Fields{f + 1, end};
        }
    return Fields{nullptr, nullptr};
}

// A number's width in bytes; 0 for the other types.
constexpr size_t width(Type type)
{
    return type == Type::i8 || type == Type::u8                       ? 1
        : type == Type::i16 || type == Type::u16                      ? 2
        : type == Type::i32 || type == Type::u32 || type == Type::f32 ? 4
        : type == Type::i64 || type == Type::u64                      ? 8
                                                                      : 0;
}

// An integer field's bytes, before they are cut to its width: a negative
// value in two's complement, the rest as it is; beyond 64 bits, the nearest
// that 64 bits hold.
inline uint64_t integer_bits(double value)
{
    if (value < 0)
        return value <= -0x1p63 ? uint64_t{1} << 63 : static_cast<uint64_t>(static_cast<int64_t>(value));
    return value >= 0x1p64 ? ~uint64_t{0} : value >= 0 ? static_cast<uint64_t>(value) : 0;
}

// The most records a count field of this type can announce; for records
// that no field counts, as many as a signed 32-bit count.
constexpr uint64_t most_records(Type type)
{
    return type == Type::i16 ? 0x7FFF : type == Type::u16 ? 0xFFFF : type == Type::u32 ? 0xFFFFFFFF : 0x7FFFFFFF;
}

// The end field that closes the records group at `group`.
inline const Field* group_end(const Field* group)
{
    int open = 0;
    for (const Field* f = group;; ++f) {
        open += f->type == Type::records ? 1 : f->type == Type::end ? -1 : 0;
        if (open == 0)
            return f;
    }
}

// The count the layout opens with, at a fixed offset, and its width: where
// a payload's records can be reached by changing a few bytes. False when a
// field of its own length comes first, or no count does.
inline bool leading_count(uint32_t id, size_t& offset, size_t& count_width)
{
    offset = 0;
    const Fields fields = find(id);
    for (const Field* f = fields.begin; f != fields.end && width(f->type) > 0; ++f) {
        if (f->counts) {
            count_width = width(f->type);
            return true;
        }
        offset += width(f->type);
    }
    return false;
}

// Where a payload's values come from: by default, the layout's own.
struct Values {
    virtual ~Values() = default;
    // How many records follow a count field, or make a group that no field
    // counts.
    virtual uint64_t records(const Field& counted) { return static_cast<uint64_t>(counted.value); }
    // What a count field holds for `records` records.
    virtual int64_t count(const Field&, uint64_t records) { return static_cast<int64_t>(records); }
    // A number in record `index` of the group that holds it (0 outside one).
    virtual double number(const Field& field, uint64_t /*index*/) { return field.value; }
    virtual void string(const Field& field, uint64_t /*index*/, Bytes& out) { put_string(out, field.text); }
    // Which of a bytes field's lengths (the same in every record of a chunk).
    virtual uint32_t bytes_size(const Field& field) { return field.size[0]; }
    // Whether the payload holds the fields after `marker`, an optional().
    virtual bool optional_fields(const Field& /*marker*/) { return true; }
};

// Appends one payload of a layout to `out`, field by field.
class Writer {
public:
    Writer(Values& values, Bytes& out, const Field* stop) : values_(values), out_(out), stop_(stop) {}

    // Writes [begin, end) as record `index` of its group; false once it
    // comes to `stop`, which it does not write.
    bool write(const Field* begin, const Field* end, uint64_t index)
    {
        for (const Field* f = begin; f != end; ++f) {
            if (f == stop_)
                return false;
            switch (f->type) {
            case Type::chunk:
            case Type::end:
                break;
            case Type::optional:
                if (!values_.optional_fields(*f))
                    return true; // the layout ends here, outside every group
                break;
            case Type::string:
                values_.string(*f, index, out_);
                break;
            case Type::bytes:
                out_.resize(out_.size() + values_.bytes_size(*f), f->fill);
                break;
            case Type::records: {
                const Field* close = group_end(f);
                if (!f->after_first || index > 0) {
                    const uint64_t n = f->count ? counted(f->count) : values_.records(*f);
                    for (uint64_t r = 0; r < n; ++r)
                        if (!write(f + 1, close, r))
                            return false;
                }
                f = close;
                break;
            }
            default:
                put_number(*f, index);
                break;
            }
        }
        return true;
    }

private:
    void put_number(const Field& f, uint64_t index)
    {
        if (f.counts) {
            const uint64_t n = values_.records(f);
            remember(f.name, n);
            put_le(out_, static_cast<uint64_t>(values_.count(f, n)), static_cast<int>(width(f.type)));
        } else if (f.type == Type::f32) {
            put_f32(out_, static_cast<float>(values_.number(f, index)));
        } else {
            put_le(out_, integer_bits(values_.number(f, index)), static_cast<int>(width(f.type)));
        }
    }

    // The records each count announced, the latest first found.
    void remember(const char* name, uint64_t records)
    {
        for (size_t i = 0; i < kept_; ++i)
            if (std::strcmp(counts_[i].name, name) == 0) {
                counts_[i].records = records;
                return;
            }
        if (kept_ < std::size(counts_))
            counts_[kept_++] = Count{name, records};
    }
    uint64_t counted(const char* name) const
    {
        for (size_t i = 0; i < kept_; ++i)
            if (std::strcmp(counts_[i].name, name) == 0)
                return counts_[i].records;
        return 0;
    }

    struct Count {
        const char* name;
        uint64_t records;
    };
    Values& values_;
    Bytes& out_;
    const Field* stop_;
    Count counts_[8] = {};
    size_t kept_ = 0;
};

// Appends a payload of chunk `id`'s layout to `out`, its values from
// `values`; with `stop`, only the fields before that one. False for an id
// without a layout.
inline bool write_payload(uint32_t id, Values& values, Bytes& out, const Field* stop = nullptr)
{
    const Fields fields = find(id);
    if (!fields.begin)
        return false;
    Writer(values, out, stop).write(fields.begin, fields.end, 0);
    return true;
}

// The payload of the layout's defaults, its optional fields included.
inline Bytes default_payload(uint32_t id)
{
    Values defaults;
    Bytes out;
    write_payload(id, defaults, out);
    return out;
}

// The same without its optional fields: what a payload must hold at least.
inline Bytes required_payload(uint32_t id)
{
    struct Required : Values {
        bool optional_fields(const Field&) override { return false; }
    } required;
    Bytes out;
    write_payload(id, required, out);
    return out;
}

} // namespace layout
