/*
 * Turns wide arguments into UTF-8 in two passes over one decoder: utf8ArgumentsSize counts, then
 * toUtf8Arguments writes without checking bounds. Both passes must see the same arguments, or the
 * storage will not fit the text.
 */
#include "windows_arguments.hpp"

#include <cstdint>

namespace kelvor {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point that starts at `*units`, which is moved past it.
char32_t nextCodePoint(const wchar_t*& units)
{
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(*units++));
    if (isHighSurrogate(unit)) {
        // The unit after a high surrogate may be the terminating zero, which fails the test below
        // and is left for the caller's loop to find.
        const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(*units));
        if (isLowSurrogate(next)) {
            ++units;
            // For example, 0xD801 0xDC37 becomes 0x10000 + 0x400 + 0x37 = U+10437.
            return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        }
        // The unit looked at is not consumed: 0xD800 followed by "A" gives U+FFFD and then "A".
        return replacementCharacter;
    }
    return isLowSurrogate(unit) ? replacementCharacter : unit;
}

std::size_t utf8Length(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Writes `codePoint` in UTF-8 at `text`, and yields the place after it.
char* writeUtf8(char32_t codePoint, char* text)
{
    const std::size_t length = utf8Length(codePoint);
    constexpr unsigned char leadMarks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    // The low bits go out last byte first: U+20AC writes 0xAC, then 0x82, and the 2 that remains
    // makes the lead byte 0xE2.
    for (std::size_t i = length - 1; i > 0; --i) {
        text[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    text[0] = static_cast<char>(leadMarks[length] | codePoint);
    return text + length;
}

}  // namespace

Utf8ArgumentsSize utf8ArgumentsSize(std::span<const wchar_t* const> arguments)
{
    Utf8ArgumentsSize size{.pointers = arguments.size() + 1};
    for (const wchar_t* units : arguments) {
        while (*units != 0) {
            size.textBytes += utf8Length(nextCodePoint(units));
        }
        // The terminating zero is counted even for an empty argument, which takes one byte.
        ++size.textBytes;
    }
    return size;
}

std::span<const char* const> toUtf8Arguments(std::span<const wchar_t* const> arguments,
                                            std::span<const char*> pointers, std::span<char> text)
{
    // The texts lie one after another in a single buffer, so each argument starts right after the
    // zero of the one before.
    char* next = text.data();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        pointers[i] = next;
        for (const wchar_t* units = arguments[i]; *units != 0;) {
            next = writeUtf8(nextCodePoint(units), next);
        }
        *next++ = '\0';
    }
    // This last place is why the size asks for one pointer more than there are arguments; the span
    // returned leaves it out.
    pointers[arguments.size()] = nullptr;
    return pointers.first(arguments.size());
}

}  // namespace kelvor
