#include "field_format.h"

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
        // Millions of times 2^44 and more do not fit in 64 bits; the standard
        // library's exact conversion prints these rare large values.
        const double magnitude = negative ? -static_cast<double>(value) : static_cast<double>(value);
        return std::to_chars(at, at + max_field, magnitude, std::chars_format::fixed, 6).ptr;
    }

    // The value in millionths, rounded to nearest with ties to even: mantissa
    // × 10^6 is below 2^44, so a shift left of up to 20 or any shift right is
    // exact in 64 bits.
    uint64_t millionths;
    if (exponent >= 0) {
        millionths = (mantissa << exponent) * 1000000u;
    } else if (-exponent >= 64) {
        millionths = 0; // below half a millionth
    } else {
        const int shift = -exponent;
        const uint64_t scaled = mantissa * 1000000u;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        millionths = scaled >> shift;
        if (rest > half || (rest == half && (millionths & 1) != 0))
            ++millionths;
    }
    const uint64_t whole = millionths / 1000000u;
    at = whole <= UINT32_MAX ? format_uint(at, static_cast<uint32_t>(whole))
                             : std::to_chars(at, at + max_field, whole).ptr;
    // The six decimals from two quotients: two digits, then four.
    const uint32_t decimals = static_cast<uint32_t>(millionths % 1000000u);
    *at++ = '.';
    std::memcpy(at, digit_pairs + 2 * (decimals / 10000), 2);
    write_4_digits(at + 2, decimals % 10000);
    return at + 6;
}
