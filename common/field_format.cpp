#include "field_format.h"

namespace {

// The whole number mantissa × 2^exponent (mantissa below 2^24, exponent at
// most 104, so below 2^128), printed exactly: held in four 32-bit limbs and
// divided by 10^9 limb by limb, which gives its digits nine at a time from
// the lowest. Only floats of 2^32 and more come here.
char* format_large_whole(char* at, uint64_t mantissa, int exponent)
{
    uint32_t limbs[4] = {}; // least significant first
    const int word = exponent / 32;
    const int bit = exponent % 32;
    const uint64_t low = mantissa << bit; // below 2^56
    limbs[word] = static_cast<uint32_t>(low);
    if (word + 1 < 4)
        limbs[word + 1] = static_cast<uint32_t>(low >> 32);

    uint32_t groups[5]; // nine digits each, least significant first
    int count = 0;
    bool left;
    do {
        uint64_t remainder = 0;
        for (int i = 3; i >= 0; --i) {
            const uint64_t current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<uint32_t>(current / 1000000000u);
            remainder = current % 1000000000u;
        }
        groups[count++] = static_cast<uint32_t>(remainder);
        left = (limbs[0] | limbs[1] | limbs[2] | limbs[3]) != 0;
    } while (left);

    at = format_uint(at, groups[count - 1]);
    for (int i = count - 2; i >= 0; --i) {
        write_digits_before(at + 9, groups[i]);
        const int length = decimal_length(groups[i]);
        std::memset(at, '0', static_cast<size_t>(9 - length));
        at += 9;
    }
    return at;
}

} // namespace

char* format_float(char* at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const uint32_t biased = (bits >> 23) & 0xFF;
    const uint32_t fraction = bits & 0x7FFFFF;
    if (negative)
        *at++ = '-';
    if (biased == 0xFF) {
        std::memcpy(at, fraction != 0 ? "nan" : "inf", 3);
        return at + 3;
    }

    // The value is mantissa × 2^exponent, exactly.
    const uint64_t mantissa = biased == 0 ? fraction : fraction | 0x800000u;
    const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    if (exponent > 20) {
        // 2^44 and more: a whole number whose millionths would not fit in 64
        // bits, and whose decimals are all zero.
        at = format_large_whole(at, mantissa, exponent);
        std::memcpy(at, ".000000", 7);
        return at + 7;
    }

    // The whole part, and the rest in millionths rounded to nearest with ties
    // to even: the rest's bits are below 2^24, so its millionths are below
    // 2^44, exact in 64 bits. Since 10^6 is even, the parity of the rest's
    // millionths is that of the whole value's, and rounding them alone
    // rounds the value. The rounding is computed, not branched on: whether a
    // value rounds up is as good as random.
    uint64_t whole;
    uint32_t decimals;
    if (exponent >= 0) {
        whole = mantissa << exponent;
        decimals = 0;
    } else if (-exponent >= 64) {
        whole = 0;
        decimals = 0; // below half a millionth
    } else {
        const int shift = -exponent;
        const uint64_t mask = (uint64_t{1} << shift) - 1;
        whole = mantissa >> shift;
        const uint64_t scaled = (mantissa & mask) * 1000000u;
        const uint64_t rest = scaled & mask;
        const uint64_t half = uint64_t{1} << (shift - 1);
        decimals = static_cast<uint32_t>(scaled >> shift);
        decimals += static_cast<uint32_t>((rest > half) | ((rest == half) & (decimals & 1)));
        if (decimals == 1000000) {
            ++whole;
            decimals = 0;
        }
    }
    at = whole <= UINT32_MAX ? format_uint(at, static_cast<uint32_t>(whole))
                             : format_large_whole(at, mantissa, exponent);
    // The six decimals from two quotients: two digits, then four.
    *at++ = '.';
    std::memcpy(at, digit_pairs + 2 * (decimals / 10000), 2);
    write_4_digits(at + 2, decimals % 10000);
    return at + 6;
}
