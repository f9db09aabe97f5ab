// The layouts of chunk_kit/chunk_layouts.h against the list of decoded ids and
// against dump_chunk: every decoded id has one, and its default payload
// decodes whole, to its last byte. Each failure names the file to edit.
#include "chunk_layouts.h"
#include "in_process.h"
#include "object_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string hex4(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

bool decoded(uint32_t id)
{
    for (const DecodedChunk& d : decoded_chunks)
        if (d.id == id)
            return true;
    return false;
}

TEST(ChunkLayouts, EachDecodedIdHasOneAndEachLayoutIsOfADecodedId)
{
    for (const DecodedChunk& d : decoded_chunks)
        EXPECT_NE(layout::find(d.id).begin, nullptr)
            << "chunk_kit/chunk_layouts.h: no layout for chunk " << hex4(d.id)
            << ", which decoded_chunks in common/chunk_ids.h lists; write its fields there, after chunk_id("
            << hex4(d.id) << ")";
    for (const layout::Field& f : layout::chunk_layouts) {
        if (f.type == layout::Type::chunk) {
            EXPECT_TRUE(decoded(static_cast<uint32_t>(f.value)))
                << "common/chunk_ids.h: decoded_chunks lacks chunk " << hex4(static_cast<uint32_t>(f.value))
                << ", which chunk_kit/chunk_layouts.h describes";
        }
    }
}

// Every width a payload can hold, signed and unsigned, and counts of 16 and
// 32 bits: a layout writes each as the fixture does, little-endian in its
// width, edge values included, so that a new id's fields of any of these
// types need nothing more of the kit.
TEST(ChunkLayouts, EachNumberTypeIsWrittenInItsWidthAsTheFixtureWritesIt)
{
    struct Row {
        std::vector<layout::Field> fields;
        Bytes expected;
    };
    const Row rows[] = {
        {{layout::i8("n", -128)}, i8(-128)},
        {{layout::u8("n", 255)}, u8(255)},
        {{layout::i16("n", -32768)}, i16(-32768)},
        {{layout::u16("n", 0xFFFE)}, u16(0xFFFE)},
        {{layout::i32("n", -2147483648.0)}, i32(INT32_MIN)},
        {{layout::u32("n", 0xFFFFFFFE)}, u32(0xFFFFFFFEu)},
        {{layout::i64("n", -0x1p63)}, i64(INT64_MIN)},
        {{layout::i64("n", -2)}, i64(-2)},
        {{layout::u64("n", 0x1p63 + 0x1p12)}, u64((uint64_t{1} << 63) + 4096)},
        {{layout::u64("n", 0x1p64)}, u64(UINT64_MAX)},
        {{layout::f32("n", -0.5)}, f32(-0.5f)},
        {{layout::count16("n", 2), layout::records("n"), layout::u16("x", 7), layout::end()},
         cat(i16(2), u16(7), u16(7))},
        {{layout::count16u("n", 2), layout::records("n"), layout::i64("x", -1), layout::end()},
         cat(u16(2), i64(-1), i64(-1))},
        {{layout::count32u("n", 1), layout::records("n"), layout::u64("x", 9), layout::end()}, cat(u32(1), u64(9))},
    };
    for (const Row& row : rows) {
        layout::Values defaults;
        Bytes written;
        layout::Writer(defaults, written, nullptr).write(row.fields.data(), row.fields.data() + row.fields.size(), 0);
        EXPECT_EQ(written, row.expected) << "chunk_kit/chunk_layouts.h: field type "
                                         << static_cast<int>(row.fields.front().type);
    }
}

// Every group ends inside its layout, and its count is a count field of the
// same layout that comes before it; optional() stands outside every group.
TEST(ChunkLayouts, EachGroupEndsAndIsCountedByAnEarlierCount)
{
    for (const DecodedChunk& d : decoded_chunks) {
        const layout::Fields fields = layout::find(d.id);
        int open = 0;
        for (const layout::Field* f = fields.begin; f != fields.end; ++f) {
            open += f->type == layout::Type::records ? 1 : f->type == layout::Type::end ? -1 : 0;
            ASSERT_GE(open, 0) << "chunk_kit/chunk_layouts.h: chunk " << hex4(d.id)
                               << " closes a group it did not open";
            EXPECT_FALSE(f->type == layout::Type::optional && open > 0)
                << "chunk_kit/chunk_layouts.h: chunk " << hex4(d.id)
                << " has optional() inside a group; it can only mark the fields from there to the layout's end";
            if (f->type != layout::Type::records || !f->count)
                continue;
            bool counted = false;
            for (const layout::Field* c = fields.begin; c != f; ++c)
                counted = counted || (c->counts && std::strcmp(c->name, f->count) == 0);
            EXPECT_TRUE(counted) << "chunk_kit/chunk_layouts.h: chunk " << hex4(d.id) << " has records of \""
                                 << f->count << "\", but no count field of that name before them";
        }
        EXPECT_EQ(open, 0) << "chunk_kit/chunk_layouts.h: chunk " << hex4(d.id) << " leaves a group without its end()";
    }
}

// Whether dump_chunk must read the layout's last field before optional():
// not when it is bytes the layout does not interpret, or records that fill
// what is left, or when no field comes before optional().
bool last_required_field_is_read(const layout::Fields& fields)
{
    const layout::Field* required_end = fields.begin;
    while (required_end != fields.end && required_end->type != layout::Type::optional)
        ++required_end;
    const layout::Field* last = required_end;
    while (last != fields.begin && (--last)->type == layout::Type::end) {}
    for (const layout::Field* f = fields.begin; f != required_end; ++f)
        if (f->type == layout::Type::records && !f->count)
            return false;
    return last != required_end && last->type != layout::Type::bytes && last->type != layout::Type::optional;
}

// The default payload decodes without a problem line, at the top level and
// inside a member, and so does the same without its optional fields; one
// byte shorter than its required fields it ends inside a field, where
// dump_chunk reads the last one: so the layout is no shorter and no longer
// than what the case reads.
TEST(ChunkLayouts, EachDefaultPayloadDecodesWhole)
{
    for (const DecodedChunk& d : decoded_chunks) {
        const layout::Fields fields = layout::find(d.id);
        if (!fields.begin)
            continue; // said above
        const Bytes payload = layout::default_payload(d.id);
        const Bytes required = layout::required_payload(d.id);
        for (const Bytes* whole : {&payload, &required}) {
            const char* which =
                whole == &payload ? "'s default payload" : "'s default payload without its optional fields";
            for (const Bytes& file : {chunk(d.id, *whole), mesh_list(member(0, chunk(d.id, *whole)))}) {
                const std::string dump = walk_in_process(walk_object_file, file);
                EXPECT_EQ(dump.find("OBJ parser:"), std::string::npos)
                    << "chunk_kit/chunk_layouts.h: chunk " << hex4(d.id) << which
                    << " does not decode whole: its layout there (its fields, or where optional() stands), or its "
                       "case in object_dump/chunk_decoder.cpp, is wrong:\n"
                    << dump;
                EXPECT_EQ(dump.find("OBJ_CHUNK_???"), std::string::npos) << dump;
            }
        }
        if (required.empty() || !last_required_field_is_read(fields))
            continue;
        const Bytes cut(required.begin(), required.end() - 1);
        const std::string dump = walk_in_process(walk_object_file, chunk(d.id, cut));
        EXPECT_NE(dump.find(" ends inside a field"), std::string::npos)
            << "chunk_kit/chunk_layouts.h: chunk " << hex4(d.id)
            << "'s default payload still decodes whole one byte shorter than its required fields: either its "
               "layout there names more than its case in object_dump/chunk_decoder.cpp reads, or the case reads "
               "the last fields only when the payload holds them, which the layout says with optional() before "
               "the first of them:\n"
            << dump;
    }
}

} // namespace
