#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "system_services.hpp"

namespace kelvor {

// The messages and the lines of the listing are literals in the shape of
// printf's formats. The compiler checks each one against the types of the
// values given with it, as std::format checks its strings, and takes it apart
// into pieces, so a run only writes them. A placeholder is '%', an optional
// '-' (left-justify) or '0' (zero-pad), a minimum width, an optional 'l' (on
// a number of 32 bits or more), and d or u (an unsigned number in decimal),
// s (text) or c (one byte, written as it is, 0x00 included). No value is ever
// cut to its width.

namespace detail {

// Never defined: reaching one of these while a literal is checked stops the
// compilation, and the compiler's message names the fault.
void literalConversionDoesNotFitItsValue();
void literalHasAnUnknownConversion();
void literalHasTooFewValues();
void literalHasTooManyValues();
void literalLengthNeedsAWideNumber();

// The conversions a value of type `Value` fits (none: it is refused), and whether 'l' may mark it.
struct Fit {
    std::string_view conversions;
    bool wide = false;
};

template <typename Value>
consteval Fit fitOf()
{
    if constexpr (std::is_same_v<Value, char>) {
        return {"c"};
    } else if constexpr (std::is_same_v<Value, const char*> || std::is_same_v<Value, std::string_view>) {
        return {"s"};
    } else if constexpr (std::is_unsigned_v<Value> && !std::is_same_v<Value, bool>) {
        return {"du", sizeof(Value) >= 4};
    } else {
        return {};
    }
}

// The text before one value, and how that value is written.
struct Piece {
    std::string_view text;
    std::size_t width = 0;
    bool isNumber = false;
    bool leftJustified = false;
    char fill = ' ';
};

// One value as the writer takes it: a number, or text (a byte is text one byte long).
struct Value {
    std::uint64_t number = 0;
    std::string_view text;
};

// A value's type as the literal is checked against it, as a value passed to
// printf would be: a string literal is a pointer to its const text.
template <typename Given>
using ValueOf = std::decay_t<const Given>;

template <typename Given>
Value valueOf(const Given& value)
{
    if constexpr (std::is_same_v<Given, char>) {
        return {0, {&value, 1}};
    } else if constexpr (fitOf<ValueOf<Given>>().conversions == "s") {
        return {0, value};
    } else {
        return {value, {}};
    }
}

// A literal checked against the types of its values and taken apart: one
// piece per value, then the text after the last one.
template <typename... Values>
struct Literal {
    // Implicit, as std::format_string's: it stands for the literal itself.
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    consteval Literal(const Text& literal)  // NOLINT(google-explicit-constructor)
    {
        std::string_view text = literal;
        constexpr std::array<Fit, sizeof...(Values)> fits{fitOf<Values>()...};
        std::size_t next = 0;
        for (std::size_t percent = text.find('%'); percent != std::string_view::npos; percent = text.find('%')) {
            Piece piece{.text = text.substr(0, percent)};
            std::size_t at = percent + 1;
            const std::string_view flag = text.substr(at, 1);
            if (flag == "-" || flag == "0") {
                piece.leftJustified = flag == "-";
                piece.fill = flag == "0" ? '0' : ' ';
                ++at;
            }
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
                piece.width = piece.width * 10 + static_cast<std::size_t>(text[at] - '0');
            }
            const bool isLong = text.substr(at, 1) == "l";
            if (isLong) {
                ++at;
            }
            const std::string_view conversion = text.substr(at, 1);
            piece.isNumber = conversion == "d" || conversion == "u";
            if (!piece.isNumber && (isLong || conversion.empty() || (conversion != "s" && conversion != "c"))) {
                literalHasAnUnknownConversion();
            }
            if (next == fits.size()) {
                literalHasTooFewValues();
            }
            if (fits[next].conversions.find(conversion) == std::string_view::npos) {
                literalConversionDoesNotFitItsValue();
            }
            if (isLong && !fits[next].wide) {
                literalLengthNeedsAWideNumber();
            }
            pieces[next++] = piece;
            text.remove_prefix(at + 1);
        }
        if (next != fits.size()) {
            literalHasTooManyValues();
        }
        tail = text;
    }

    std::array<Piece, sizeof...(Values)> pieces{};
    std::string_view tail;
};

template <typename Sink>
void writePadding(Sink& output, char fill, std::size_t count)
{
    static constexpr std::string_view spaces = "                ";
    static constexpr std::string_view zeros = "0000000000000000";
    const std::string_view run = fill == '0' ? zeros : spaces;
    for (; count > run.size(); count -= run.size()) {
        output.write(run);
    }
    output.write({run.data(), count});
}

template <typename Sink>
void writeValue(Sink& output, const Piece& piece, const Value& value)
{
    std::array<char, 20> digits{};  // enough for any 64-bit number
    std::string_view shown = value.text;
    if (piece.isNumber) {
        const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value.number).ptr;
        shown = {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    const std::size_t padding = piece.width > shown.size() ? piece.width - shown.size() : 0;
    if (piece.leftJustified) {
        output.write(shown);
        writePadding(output, ' ', padding);
    } else {
        writePadding(output, piece.fill, padding);
        output.write(shown);
    }
}

// Writes each piece's text and then its value, and at last the tail.
template <typename Sink>
void writePieces(Sink& output, std::span<const Piece> pieces, std::span<const Value> values, std::string_view tail)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        output.write(pieces[i].text);
        writeValue(output, pieces[i], values[i]);
    }
    output.write(tail);
}

}  // namespace detail

// Writes `literal` with its placeholders replaced by `values`, straight onto
// the stream (or any sink with a write of a string_view), so a line has no
// length limit. The literal is checked here, against the types of the values
// given.
template <typename Sink, typename... Values>
void print(Sink& output, const detail::Literal<detail::ValueOf<Values>...>& literal, const Values&... values)
{
    const std::array<detail::Value, sizeof...(Values)> converted{detail::valueOf(values)...};
    detail::writePieces(output, literal.pieces, converted, literal.tail);
}

}  // namespace kelvor
