#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text_part.hpp"

namespace kelvor {

// The code pages in which the notes can read a table's text: 437, 850, 852
// and 866 of MS-DOS, 1250 to 1257 of Windows, and UTF-8.
inline constexpr unsigned utf8CodePage = 65001;

// Bytes 0x80 to 0xFF of `codePage` as code points; null where the notes do
// not know that code page (UTF-8 included, which is no table of bytes).
[[nodiscard]] const char16_t* upperHalfOf(unsigned codePage);

[[nodiscard]] inline bool readsCodePage(unsigned codePage)
{
    return codePage == utf8CodePage || upperHalfOf(codePage) != nullptr;
}

inline constexpr char32_t replacementCharacter = 0xFFFD;

template <typename Sink>
void writeUtf8(Sink& output, char32_t point)
{
    char bytes[4];
    std::size_t count = 0;
    if (point < 0x80) {
        bytes[count++] = static_cast<char>(point);
    } else if (point < 0x800) {
        bytes[count++] = static_cast<char>(0xC0 | (point >> 6));
        bytes[count++] = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        bytes[count++] = static_cast<char>(0xE0 | (point >> 12));
        bytes[count++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        bytes[count++] = static_cast<char>(0xF0 | (point >> 18));
        bytes[count++] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (point & 0x3F));
    }
    output.write({bytes, count});
}

// The code point that starts `text` as UTF-8, and how many bytes it takes;
// a byte that starts no well-formed sequence is one replacement character.
struct Utf8Step {
    char32_t point = replacementCharacter;
    std::size_t length = 1;
};

[[nodiscard]] inline Utf8Step nextUtf8(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    if (first < 0x80) {
        return {first, 1};
    }
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, point = first & 0x1FU, least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, point = first & 0x0FU, least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, point = first & 0x07U, least = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80) {
            return {};
        }
        point = point << 6 | (byte(i) & 0x3FU);
    }
    // Overlong forms, surrogates and points past U+10FFFF are no characters.
    if (point < least || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return {};
    }
    return {point, length};
}

[[nodiscard]] inline bool isUtf8(std::string_view text)
{
    while (!text.empty()) {
        const Utf8Step step = nextUtf8(text);
        if (step.point == replacementCharacter && !(step.length == 3 && partOf(text, 0, 3) == "\xEF\xBF\xBD")) {
            return false;
        }
        text.remove_prefix(step.length);
    }
    return true;
}

// Writes `bytes` as UTF-8 text, read in `codePage` (one of those above, or
// 437 for any other). A run of ASCII, the same in every one of them, goes
// out whole.
template <typename Sink>
void writeDecoded(Sink& output, std::string_view bytes, unsigned codePage)
{
    const char16_t* upper = codePage == utf8CodePage ? nullptr : upperHalfOf(codePage);
    if (upper == nullptr && codePage != utf8CodePage) {
        upper = upperHalfOf(437);
    }
    while (!bytes.empty()) {
        std::size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80) {
            ++ascii;
        }
        if (ascii > 0) {
            output.write(partOf(bytes, 0, ascii));
            bytes = partOf(bytes, ascii);
            continue;
        }
        if (upper == nullptr) {
            const Utf8Step step = nextUtf8(bytes);
            writeUtf8(output, step.point);
            bytes = partOf(bytes, step.length);
        } else {
            writeUtf8(output, char32_t{upper[static_cast<std::uint8_t>(bytes[0]) - 0x80]});
            bytes = partOf(bytes, 1);
        }
    }
}

}  // namespace kelvor
