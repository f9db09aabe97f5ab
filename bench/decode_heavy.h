// The decode-heavy object file: one mesh whose faces, surface faces and
// vertex-map tables print hundreds of MB of text. The generator writes it
// and the printf floor prints its dump from memory, both from these values.
#pragma once

#include <cstdint>

struct DecodeHeavy {
    int32_t faces;
    int32_t materials;
    int32_t facets_per_material;
    int32_t vmap_entries; // in each of the two tables
};

// Sized so that `scale` 1000 prints about 300 MB.
inline DecodeHeavy decode_heavy(int32_t scale) { return DecodeHeavy{4000 * scale, 10 * scale, 200, 1000 * scale}; }

// Record values: face i's six words, surface face index j of material m, and
// entry i's uv pair and value; the same formulas on both sides.
inline int32_t face_word(int32_t i, int word) { return word % 2 == 0 ? i + word / 2 : -(i % 1000) - word; }
inline int32_t facet_index(int32_t m, int32_t j) { return m * 7 + j; }
inline float uv_first(int32_t i) { return static_cast<float>(i % 4096) / 4096.0f; }
inline float uv_second(int32_t i) { return 1.0f - static_cast<float>(i % 1024) / 1024.0f; }
inline int32_t vmap_value(int32_t i) { return i * 3; }
