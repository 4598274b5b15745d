/*
 * Writes a literal that was taken apart during compilation: each piece's text, then its value, and
 * the tail at the end. A value first becomes a view of characters, either digits in a local array
 * or the value's own text or byte, and is then padded to its width on the way to the stream.
 */
#include "print.hpp"

#include <charconv>

namespace kelvor {

namespace {

// The part of `text` from `start` on, at most `count` characters. Unlike
// string_view::substr it cannot throw, so the program needs none of the C++
// runtime's exception machinery.
std::string_view slice(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos)
{
    // `start` must not exceed the size, or the subtraction wraps.
    return {text.data() + start, count < text.size() - start ? count : text.size() - start};
}

void writePadding(OutputStream& output, char fill, std::size_t count)
{
    static constexpr std::string_view spaces = "                ";
    static constexpr std::string_view zeros = "0000000000000000";
    const std::string_view run = fill == '0' ? zeros : spaces;
    // Whole runs go out until at most 16 characters are left: a count of 40 gives 16, 16 and 8.
    for (; count > run.size(); count -= run.size()) {
        output.write(run);
    }
    output.write(slice(run, 0, count));
}

void writeValue(OutputStream& output, const Placeholder& placeholder, const PrintValue& value)
{
    std::array<char, 20> digits{};  // enough for any 64-bit number
    std::string_view shown;
    switch (placeholder.conversion) {
    case 's':
        shown = value.text;
        break;
    case 'c':
        shown = {&value.byte, 1};
        break;
    default:
        shown = {digits.data(), static_cast<std::size_t>(
                                    std::to_chars(digits.data(), digits.data() + digits.size(), value.number).ptr -
                                    digits.data())};
        break;
    }

    // Both sizes are unsigned, so the comparison comes first: a value longer than its width gets
    // no padding instead of a wrapped count.
    const std::size_t padding = placeholder.width > shown.size() ? placeholder.width - shown.size() : 0;
    if (placeholder.leftJustified) {
        output.write(shown);
        writePadding(output, ' ', padding);
    } else {
        writePadding(output, placeholder.zeroPadded ? '0' : ' ', padding);
        output.write(shown);
    }
}

}  // namespace

void printPieces(OutputStream& output, std::span<const LiteralPiece> pieces, std::span<const PrintValue> values,
                 std::string_view tail)
{
    // Needs a value for each piece; print() builds both from the same parameter pack.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        output.write(pieces[i].text);
        writeValue(output, pieces[i].placeholder, values[i]);
    }
    output.write(tail);
}

}  // namespace kelvor
