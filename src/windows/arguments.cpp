/*
 * Converts names between UTF-16 and UTF-8 in both directions, each in two passes: one measures,
 * the other writes into storage of that size. The writing passes check no bounds and report no
 * errors, so the measuring pass must come first, over the same input. CarriedArgumentNames then
 * uses two parallel conversions of the same arguments to open a name by its exact form.
 */
#include "arguments.hpp"

#include <cstdint>
#include <optional>

namespace kelvor {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t lastCodePoint = 0x10FFFF;

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point that starts at `*units`, which is moved past it; a
// surrogate without its pair as it is, or as U+FFFD.
char32_t nextCodePoint(const wchar_t*& units, UnpairedSurrogate surrogates)
{
    // The cast through 16 bits keeps just the code unit where wchar_t is wider or signed.
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(*units++));
    if (isHighSurrogate(unit)) {
        // Reading one unit ahead stays inside the string: at its end this is the terminating zero,
        // which is no low surrogate and so is not stepped over.
        const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(*units));
        if (isLowSurrogate(next)) {
            ++units;
            // Each half gives ten bits: 0xD83D 0xDE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        }
    } else if (!isLowSurrogate(unit)) {
        return unit;
    }
    // Reached by a high surrogate with no low one after it and by a low one on its own.
    return surrogates == UnpairedSurrogate::asItself ? unit : replacementCharacter;
}

std::size_t utf8Length(char32_t codePoint)
{
    // Surrogates and U+FFFD both fall in the three-byte range, so one measured size serves both
    // treatments of an unpaired surrogate.
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Writes `codePoint` in UTF-8 at `text`, and yields the place after it.
char* writeUtf8(char32_t codePoint, char* text)
{
    const std::size_t length = utf8Length(codePoint);
    constexpr unsigned char leadMarks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    // Filled from the last byte back, six bits at a time, which leaves just the lead byte's bits
    // in `codePoint`: U+00E9 writes 0xA9, then 0xC0 | 0x03 = 0xC3.
    for (std::size_t i = length - 1; i > 0; --i) {
        text[i] = static_cast<char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    text[0] = static_cast<char>(leadMarks[length] | codePoint);
    return text + length;
}

// The code point that starts at `*text`, which is moved past it; nothing
// where the bytes there are no UTF-8 (surrogates allowed).
std::optional<char32_t> nextUtf8(const char*& text)
{
    const auto lead = static_cast<unsigned char>(*text++);
    // Length 0 marks a byte that cannot start a sequence: a continuation byte, or 0xF8 and above.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
    if (length == 0) {
        return std::nullopt;
    }
    constexpr unsigned char leadBits[] = {0x00, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = lead & leadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        // A terminating zero is no continuation byte: the sequence ends there.
        const auto next = static_cast<unsigned char>(*text);
        // The test comes before the step forward, so the text is never moved past its terminating
        // zero.
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        ++text;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // A value that would fit a shorter form is overlong: 0xC0 0xAF decodes to 0x2F, which needs
    // one byte, not two. Four bytes can also hold values above the last code point.
    if (utf8Length(codePoint) != length || codePoint > lastCodePoint) {
        return std::nullopt;
    }
    return codePoint;
}

std::size_t utf16Length(char32_t codePoint)
{
    return codePoint < 0x10000 ? 1 : 2;
}

}  // namespace

Utf8ArgumentsSize utf8ArgumentsSize(std::span<const wchar_t* const> arguments)
{
    Utf8ArgumentsSize size{.pointers = arguments.size() + 1};
    for (const wchar_t* units : arguments) {
        while (*units != 0) {
            size.textBytes += utf8Length(nextCodePoint(units, UnpairedSurrogate::asItself));
        }
        ++size.textBytes;
    }
    return size;
}

std::span<const char* const> toUtf8Arguments(std::span<const wchar_t* const> arguments,
                                            std::span<const char*> pointers, std::span<char> text,
                                            UnpairedSurrogate surrogates)
{
    char* next = text.data();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        pointers[i] = next;
        for (const wchar_t* units = arguments[i]; *units != 0;) {
            next = writeUtf8(nextCodePoint(units, surrogates), next);
        }
        *next++ = '\0';
    }
    pointers[arguments.size()] = nullptr;
    return pointers.first(arguments.size());
}

std::size_t wideNameUnits(const char* name)
{
    // Starting at 1 for the terminating zero keeps 0 free to mean an invalid name; an empty name
    // yields 1.
    std::size_t units = 1;
    while (*name != '\0') {
        const std::optional<char32_t> codePoint = nextUtf8(name);
        if (!codePoint) {
            return 0;
        }
        units += utf16Length(*codePoint);
    }
    return units;
}

void toWideName(const char* name, std::span<wchar_t> units)
{
    wchar_t* next = units.data();
    while (*name != '\0') {
        // Dereferenced without a test, so `name` must be one for which wideNameUnits gave a
        // non-zero count.
        const char32_t codePoint = *nextUtf8(name);
        // A carried surrogate is below 0x10000 and is written back as the single unit it came
        // from.
        if (utf16Length(codePoint) == 1) {
            *next++ = static_cast<wchar_t>(codePoint);
        } else {
            *next++ = static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            *next++ = static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
    }
    *next = 0;
}

int CarriedArgumentNames::open(const char* path)
{
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        // This compares addresses, not text: two arguments that look alike once U+FFFD is shown
        // still open their own files, while a copy of an argument's text is opened as it stands.
        if (path == shown_[i]) {
            return system_.open(carried_[i]);
        }
    }
    return system_.open(path);
}

}  // namespace kelvor
