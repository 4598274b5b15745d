#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvor::dos {

// What the C library functions of the DOS program (runtime.cpp) do, as plain
// functions that the host's unit tests run too.

inline void copyBytes(unsigned char* to, const unsigned char* from, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

// The first of `count` bytes that is `value`, or null.
inline const unsigned char* findByte(const unsigned char* bytes, unsigned char value, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == value) {
            return bytes + i;
        }
    }
    return nullptr;
}

inline std::size_t textLength(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// Unsigned 64-bit division, one bit at a time: the quotient, and the
// remainder where `remainder` is not null.
inline std::uint64_t divide(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t* remainder)
{
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = rest << 1U | (dividend >> static_cast<unsigned>(bit) & 1U);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= std::uint64_t{1} << static_cast<unsigned>(bit);
        }
    }
    if (remainder != nullptr) {
        *remainder = rest;
    }
    return quotient;
}

}  // namespace kelvor::dos
