// The values at the edges of every printed conversion: signs, widths, digit
// counts, and for floats the specials, the extremes, the denormals and the
// exact ties of the sixth decimal. format_table prints them with the dumpers'
// writer; the test prints them with the C library and compares.
#pragma once

#include <cstdint>
#include <cstring>

// clang-format off
inline constexpr int32_t edge_ints[] = {
    INT32_MIN, INT32_MIN + 1, -1000000000, -999999999, -100000, -99999, -10000, -9999, -1000, -999, -10, -9, -1,
    0, 1, 9, 10, 99, 100, 9999, 10000, 99999, 100000, 999999999, 1000000000, INT32_MAX - 1, INT32_MAX,
};

inline constexpr uint64_t edge_wide[] = {
    0, 1, 0xF, 0x10, 0xFFFF, 0x10000, 0xFFFFFFFF, 0x100000000, 0x123456789AB, 0x8000000000000000, UINT64_MAX,
};

// Floats by their bits, so that every sign and payload is what it says.
inline constexpr uint32_t edge_float_bits[] = {
    0x00000000, 0x80000000,                         // +0, -0
    0x7FC00000, 0x7F800001, 0x7FFFFFFF, 0x7FA5A5A5, // not a number, sign clear
    0xFFC00000, 0xFF800001, 0xFFFFFFFF, 0xFFA5A5A5, // not a number, sign set
    0x7F800000, 0xFF800000,                         // +inf, -inf
    0x7F7FFFFF, 0xFF7FFFFF,                         // +FLT_MAX, -FLT_MAX
    0x00800000, 0x80800000,                         // FLT_MIN, -FLT_MIN
    0x00000001, 0x007FFFFF, 0x80000001, 0x807FFFFF, // denormals
    0x350637BC, 0x350637BD, 0x350637BE,             // either side of 5e-7
    0xB50637BC, 0xB50637BD, 0xB50637BE,
    0x3C000000, 0x3CC00000, 0x3D200000,             // 1/128, 3/128, 5/128: ties
    0xBC000000, 0xBCC00000,
    0x358637BD, 0x3F000000, 0x3FC00000, 0x40200000, // 1e-6, 0.5, 1.5, 2.5
    0x3F7FFFFF, 0x3F800000, 0x4B800000, 0x4B800001, // below 1, 1, 2^24 and after
    0x4F7FFFFF, 0x4F800000,                         // either side of 2^32
    0x557FFFFF, 0x55800000, 0x55800001,             // either side of 2^44
    0x7149F2CA, 0xF149F2CA,                         // 1e30, -1e30
    0x5E6E6B28, 0x6E6E6B28, 0x7E6E6B28,             // 2^32, 2^64, 2^96 times 10^9: after the
                                                    // first nine digits only the second, third
                                                    // or fourth limb is left (2^32 the first)
    0x3DCCCCCD, 0xC2F6E979,                         // 0.1, -123.456
};
// clang-format on

inline float float_from_bits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
