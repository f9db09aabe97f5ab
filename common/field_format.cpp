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
                             : std::to_chars(at, at + max_field, whole).ptr;
    // The six decimals from two quotients: two digits, then four.
    *at++ = '.';
    std::memcpy(at, digit_pairs + 2 * (decimals / 10000), 2);
    write_4_digits(at + 2, decimals % 10000);
    return at + 6;
}
