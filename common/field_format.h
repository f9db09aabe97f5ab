// The printed forms of the numbers a dump shows, byte for byte as the C
// library's printf prints them in the C locale, written into a caller's
// buffer of at least `max_field` bytes. Each returns the end of what it wrote.
// Nothing here asks the C library or the locale, so that every platform
// prints the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Room for the longest field, rounded up: "%f" of -FLT_MAX takes 47 bytes (a
// sign, 39 digits, a point and 6 decimals).
constexpr size_t max_field = 64;

// How many decimal digits `value` has. Compares rather than computes: the
// numbers of one column of a dump have much the same length, so the branches
// are foreseen and the next field's place is known without waiting.
inline int decimal_length(uint32_t value)
{
    if (value < 10000) {
        if (value < 100)
            return value < 10 ? 1 : 2;
        return value < 1000 ? 3 : 4;
    }
    if (value < 100000000) {
        if (value < 1000000)
            return value < 100000 ? 5 : 6;
        return value < 10000000 ? 7 : 8;
    }
    return value < 1000000000 ? 9 : 10;
}

// The two digits of every number below 100.
inline constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                      "8081828384858687888990919293949596979899";

// Writes the four digits of `value` (below 10000), leading zeros included:
// two independent quotients rather than a chain of four.
inline void write_4_digits(char* at, uint32_t value)
{
    std::memcpy(at, digit_pairs + 2 * (value / 100), 2);
    std::memcpy(at + 2, digit_pairs + 2 * (value % 100), 2);
}

// Writes the digits of `value` so that they end at `end`, four at a time.
inline void write_digits_before(char* end, uint32_t value)
{
    while (value >= 10000) {
        end -= 4;
        write_4_digits(end, value % 10000);
        value /= 10000;
    }
    if (value >= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10)
        std::memcpy(end - 2, digit_pairs + 2 * value, 2);
    else
        end[-1] = static_cast<char>('0' + value);
}

// The magnitude of `value`, after its sign when it has one.
inline uint32_t magnitude_after_sign(char*& at, int32_t value)
{
    if (value >= 0)
        return static_cast<uint32_t>(value);
    *at++ = '-';
    return 0u - static_cast<uint32_t>(value);
}

// "%u"
inline char* format_uint(char* at, uint32_t value)
{
    char* end = at + decimal_length(value);
    write_digits_before(end, value);
    return end;
}

// "%d"
inline char* format_int(char* at, int32_t value)
{
    const uint32_t magnitude = magnitude_after_sign(at, value);
    return format_uint(at, magnitude);
}

// "%05d": the sign counts in the width, so -5 prints as -0005.
inline char* format_int_5(char* at, int32_t value)
{
    const int width = value < 0 ? 4 : 5;
    const uint32_t magnitude = magnitude_after_sign(at, value);
    const int length = decimal_length(magnitude);
    if (length < width) {
        std::memset(at, '0', static_cast<size_t>(width - length));
        at += width - length;
    }
    write_digits_before(at + length, magnitude);
    return at + length;
}

// "%04X", "%08X", "%08llX": upper-case hexadecimal, at least `digits` wide.
inline char* format_hex(char* at, uint64_t value, int digits)
{
    int length = 1;
    while (length < 16 && (value >> (4 * length)) != 0)
        ++length;
    if (length < digits)
        length = digits;
    for (int i = length - 1; i >= 0; --i)
        *at++ = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
    return at;
}

// "%f" of a value that was stored as a float and widened to double: six
// decimals, rounded to nearest with ties to even from the exact binary value,
// "-" whenever the sign bit is set (so -0.000000), and "nan", "-nan", "inf"
// or "-inf" as glibc prints them.
char* format_float(char* at, float value);
