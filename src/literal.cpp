/*
 * Writes a literal already taken apart: each piece's text and its value, padded to the piece's
 * minimum width, then the tail.
 */
#include "literal.hpp"

#include <charconv>

namespace kelvor::detail {

namespace {

// Writes runs of 16 while more than 16 remain, then the rest: a count of 20 goes out as 16 and 4,
// and 0 as an empty write.
void writePadding(OutputStream& output, char fill, std::size_t count)
{
    static constexpr std::string_view spaces = "                ";
    static constexpr std::string_view zeros = "0000000000000000";
    const std::string_view run = fill == '0' ? zeros : spaces;
    for (; count > run.size(); count -= run.size()) {
        output.write(run);
    }
    output.write({run.data(), count});
}

void writeValue(OutputStream& output, const Piece& piece, const Value& value)
{
    std::array<char, 20> digits{};  // enough for any 64-bit number
    std::string_view shown = value.text;
    if (piece.isNumber) {
        const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value.number).ptr;
        shown = {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    // Compared before subtracting, since the unsigned difference would wrap: "123" gets 1 at width
    // 4 and 0 at width 2.
    const std::size_t padding = piece.width > shown.size() ? piece.width - shown.size() : 0;
    if (piece.leftJustified) {
        output.write(shown);
        writePadding(output, ' ', padding);
    } else {
        writePadding(output, piece.fill, padding);
        output.write(shown);
    }
}

}  // namespace

void writePieces(OutputStream& output, std::span<const Piece> pieces, std::span<const Value> values,
                 std::string_view tail)
{
    // Relies on one value per piece, as print() supplies.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        output.write(pieces[i].text);
        writeValue(output, pieces[i], values[i]);
    }
    output.write(tail);
}

}  // namespace kelvor::detail
