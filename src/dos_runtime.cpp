// The few functions that the compiler's code calls and that a C library
// would bring, for the DOS program, which has none: copies, fills and
// lengths, and the 64-bit division that the numbers of the listing need
// (libgcc's own is 32-bit code, which cannot run in real mode).

#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    while (count-- > 0) {
        *to++ = *from++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        return memcpy(destination, source, count);
    }
    while (count-- > 0) {
        to[count] = from[count];
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    while (count-- > 0) {
        *to++ = static_cast<unsigned char>(value);
    }
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t count)
{
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++a, ++b) {
        if (*a != *b) {
            return *a < *b ? -1 : 1;
        }
    }
    return 0;
}

const void* memchr(const void* bytes, int value, std::size_t count)
{
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (; count > 0; --count, ++at) {
        if (*at == static_cast<unsigned char>(value)) {
            return at;
        }
    }
    return nullptr;
}

std::size_t strlen(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// Unsigned 64-bit division, one bit at a time.
std::uint64_t __udivmoddi4(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t* remainder)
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

std::uint64_t __udivdi3(std::uint64_t dividend, std::uint64_t divisor)
{
    return __udivmoddi4(dividend, divisor, nullptr);
}

std::uint64_t __umoddi3(std::uint64_t dividend, std::uint64_t divisor)
{
    std::uint64_t remainder = 0;
    __udivmoddi4(dividend, divisor, &remainder);
    return remainder;
}

// A pure virtual function is never called: the seam's classes are only
// ever used through objects of their final classes.
void __cxa_pure_virtual()
{
    for (;;) {
    }
}

}  // extern "C"
