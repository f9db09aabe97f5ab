// The fixed-size records of the object file's payloads, each read whole by
// one reader that names its fields in layout order: a case takes a record
// with payload_take(p, record) and prints its fields by name.
//
// A field's type picks how it prints (common/output.h): int32_t, and
// anything narrower, as "%d"; uint32_t as "%u"; float as "%f". The layouts
// print their numbers as "%d", so every integer field here is signed.
#pragma once

#include "payload_cursor.h"

#include <cstddef>
#include <cstdint>

// The bytes of one record, handed out field by field in layout order.
struct RecordBytes {
    const uint8_t* at;

    template <class T>
    T next()
    {
        const T value = load_le<T>(at);
        at += sizeof(T);
        return value;
    }
    void pass(size_t n) { at += n; } // bytes the layout does not interpret
};

// Takes the next `size` bytes as one record; false, with nothing printed, when
// the payload ends inside it.
inline bool take_record(Payload& p, size_t size, RecordBytes& record)
{
    record.at = take_bytes(p, size);
    return record.at != nullptr;
}

// EMESH_CHUNK_BBOX: two corners of three coordinates each.
struct BoundingBox {
    float first[3];
    float second[3];
};

inline bool payload_take(Payload& p, BoundingBox& box)
{
    RecordBytes r;
    if (!take_record(p, 24, r))
        return false;
    for (float& coordinate : box.first)
        coordinate = r.next<float>();
    for (float& coordinate : box.second)
        coordinate = r.next<float>();
    return true;
}

// EMESH_CHUNK_FACES: one face, its three corners of two values each.
struct FaceCorner {
    int32_t first;
    int32_t second;
};

struct FaceRecord {
    FaceCorner corner[3];
};

inline bool payload_take(Payload& p, FaceRecord& face)
{
    RecordBytes r;
    if (!take_record(p, 24, r))
        return false;
    for (FaceCorner& corner : face.corner) {
        corner.first = r.next<int32_t>();
        corner.second = r.next<int32_t>();
    }
    return true;
}

// EMESH_CHUNK_VMREFS: one entry of `size` bytes (9, 17 or 25); the two
// printed fields stand at the same offsets in every size.
struct VMRefEntry {
    int32_t tmap;
    int32_t ind;
};

inline bool payload_take(Payload& p, VMRefEntry& entry, size_t size)
{
    RecordBytes r;
    if (!take_record(p, size, r))
        return false;
    r.pass(1); // lead byte
    entry.tmap = r.next<int32_t>();
    entry.ind = r.next<int32_t>();
    return true; // the trailing bytes are not printed
}

// EMESH_CHUNK_VMAPS_2: the 15 bytes that open each table.
struct VMapTableHeader {
    int8_t unk;
    int16_t tmap;
    int32_t cnt;
};

inline bool payload_take(Payload& p, VMapTableHeader& header)
{
    RecordBytes r;
    if (!take_record(p, 15, r))
        return false;
    r.pass(8); // leading bytes
    header.unk = r.next<int8_t>();
    header.tmap = r.next<int16_t>();
    header.cnt = r.next<int32_t>();
    return true;
}
