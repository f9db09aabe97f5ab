// The one kit that makes chunk bytes, for the tests, the fuzz tools and the
// bench. Files are built from readable pieces: chunk(EOBJ_CHUNK_VERSION,
// i16(-1)), mesh_list(member(0, chunk(...))). Sizes are filled in from the
// contents; the *_sized forms state a size of their own, for damaged files.
// Underneath, the put_* forms append to a buffer that is already there, for
// a writer that must not allocate (the fuzz mutator) or one whose file is too
// large to build from pieces (the bench): open_chunk and close_chunk fill in a
// size once its payload is written.
#pragma once

#include "chunk_ids.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void append(Bytes&) {}

template <class... Rest>
void append(Bytes& out, const Bytes& first, const Rest&... rest)
{
    out.insert(out.end(), first.begin(), first.end());
    append(out, rest...);
}

template <class... Parts>
Bytes cat(const Parts&... parts)
{
    Bytes out;
    append(out, parts...);
    return out;
}

inline void put_le(Bytes& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void put_f32(Bytes& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_le(out, bits, 4);
}

// A string with its zero byte.
inline void put_string(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text) + 1); }

// A chunk header whose size close_chunk fills in once the payload that
// follows it is written; returns where the payload starts.
inline size_t open_chunk(Bytes& out, uint32_t id)
{
    put_le(out, id, 4);
    put_le(out, 0, 4);
    return out.size();
}

inline void close_chunk(Bytes& out, size_t payload_at)
{
    const uint64_t size = out.size() - payload_at;
    for (size_t i = 0; i < 4; ++i)
        out[payload_at - 4 + i] = static_cast<uint8_t>(size >> (8 * i));
}

// The 32-bit number at `at`.
inline uint32_t le_value(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

inline Bytes le(uint64_t value, int width)
{
    Bytes out;
    put_le(out, value, width);
    return out;
}

inline Bytes u8(uint8_t v) { return le(v, 1); }
inline Bytes i8(int8_t v) { return le(static_cast<uint8_t>(v), 1); }
inline Bytes i16(int16_t v) { return le(static_cast<uint16_t>(v), 2); }
inline Bytes u16(uint16_t v) { return le(v, 2); }
inline Bytes u32(uint32_t v) { return le(v, 4); }
inline Bytes i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
inline Bytes u64(uint64_t v) { return le(v, 8); }
inline Bytes i64(int64_t v) { return le(static_cast<uint64_t>(v), 8); }
inline Bytes f32(float v)
{
    Bytes out;
    put_f32(out, v);
    return out;
}
// A string with its zero byte.
inline Bytes str(const std::string& s)
{
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}
// Characters without a zero byte.
inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes raw(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }
inline Bytes zeros(size_t n) { return Bytes(n, 0); }

template <class... Parts>
Bytes chunk_sized(uint32_t id, uint32_t size, const Parts&... payload)
{
    return cat(u32(id), u32(size), payload...);
}

template <class... Parts>
Bytes chunk(uint32_t id, const Parts&... payload)
{
    Bytes body = cat(payload...);
    return cat(u32(id), u32(static_cast<uint32_t>(body.size())), body);
}

// A numbered member has the chunk header's layout, with its number as the id.
template <class... Chunks>
Bytes member(uint32_t number, const Chunks&... chunks)
{
    return chunk(number, chunks...);
}

template <class... Members>
Bytes mesh_list(const Members&... members)
{
    return chunk(EOBJ_CHUNK_MESH_LIST, members...);
}

template <class... Chunks>
Bytes wrapper(const Chunks&... chunks)
{
    return chunk(EOBJ_CHUNK_WRAPPER, chunks...);
}

template <class... Members>
Bytes child_list(const Members&... members)
{
    return chunk(MODEL_CHUNK_CHILD_LIST, members...);
}

// Writes `bytes` as the whole of the file at `path`; false if it cannot.
inline bool write_file(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
