// The one way numbers leave a byte buffer: little-endian, byte by byte, so
// that an unaligned field inside a payload is read the same on every host.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T>
T load_le(const uint8_t* bytes)
{
    static_assert(std::is_integral<T>::value || std::is_same<T, float>::value,
                  "payload fields are integers or single-precision floats");
    // clang-format off
    using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
                 std::conditional_t<sizeof(T) == 2, uint16_t,
                 std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    // clang-format on
    Bits bits = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&bits, bytes, sizeof bits); // the host's order is the file's: one load
#else
    for (size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<Bits>(bits | static_cast<Bits>(static_cast<Bits>(bytes[i]) << (8 * i)));
#endif
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
