// The functions that the compiler's code and the standard headers call and
// that a C library would bring, for the DOS program, which has none: those
// that the programs link, and no more (memcpy, memchr and strlen, from the
// copies and searches of the listing and its literals; the 64-bit division,
// from std::to_chars of the numbers, since libgcc's own is 32-bit code,
// which cannot run in real mode). Each is runtime.hpp's function of its kind.

#include <cstddef>
#include <cstdint>

#include "runtime.hpp"

using kelvor::dos::copyBytes;
using kelvor::dos::divide;
using kelvor::dos::findByte;
using kelvor::dos::textLength;

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count)
{
    copyBytes(static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source), count);
    return destination;
}

void* memchr(const void* bytes, int value, std::size_t count)
{
    // C's signature: the byte found, in the memory the caller gave.
    return const_cast<unsigned char*>(
        findByte(static_cast<const unsigned char*>(bytes), static_cast<unsigned char>(value), count));
}

std::size_t strlen(const char* text)
{
    return textLength(text);
}

std::uint64_t __udivmoddi4(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t* remainder)
{
    return divide(dividend, divisor, remainder);
}

std::uint64_t __udivdi3(std::uint64_t dividend, std::uint64_t divisor)
{
    return divide(dividend, divisor, nullptr);
}

}  // extern "C"
