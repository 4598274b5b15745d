#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "system_services.hpp"

namespace kelvor {

// The literals of the messages and the listing keep the shape of printf's
// formats, and the compiler checks each one against the types of its values,
// as std::format checks its strings: a placeholder is an optional '-'
// (left-justify) or '0' (zero-pad), a minimum width, an optional 'l', and
// d or u (an unsigned number, in decimal), s (text) or c (one byte, written
// as it is, 0x00 included). No value is ever cut to its width. The literal
// is taken apart once, by the compiler, so a run only writes its pieces.

struct Placeholder {
    bool leftJustified = false;
    bool zeroPadded = false;
    bool isLong = false;
    std::size_t width = 0;
    char conversion = '\0';  // '\0' when the literal ends first
    std::size_t length = 0;  // of the placeholder's own text, '%' included
};

// Reads the placeholder whose '%' stands at `percent`.
constexpr Placeholder readPlaceholder(std::string_view format, std::size_t percent)
{
    Placeholder placeholder;
    std::size_t at = percent + 1;
    if (at < format.size() && format[at] == '-') {
        placeholder.leftJustified = true;
        ++at;
    } else if (at < format.size() && format[at] == '0') {
        placeholder.zeroPadded = true;
        ++at;
    }
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
        placeholder.width = placeholder.width * 10 + static_cast<std::size_t>(format[at] - '0');
        ++at;
    }
    if (at < format.size() && format[at] == 'l') {
        placeholder.isLong = true;
        ++at;
    }
    if (at < format.size()) {
        placeholder.conversion = format[at];
        ++at;
    }
    placeholder.length = at - percent;
    return placeholder;
}

enum class ValueKind { number, text, byte };

template <typename Value>
inline constexpr bool isNumber = std::is_integral_v<Value> && std::is_unsigned_v<Value> &&
                                 !std::is_same_v<Value, bool> && !std::is_same_v<Value, char>;

template <typename Value>
inline constexpr bool isText = std::is_same_v<Value, const char*> || std::is_same_v<Value, std::string_view>;

template <typename Value>
consteval ValueKind kindOf()
{
    static_assert(isNumber<Value> || isText<Value> || std::is_same_v<Value, char>,
                  "a literal takes unsigned numbers, text (const char* or string_view) and bytes (char)");
    if constexpr (isText<Value>) {
        return ValueKind::text;
    } else if constexpr (std::is_same_v<Value, char>) {
        return ValueKind::byte;
    } else {
        return ValueKind::number;
    }
}

// Never defined: reaching one of these while a literal is checked stops the
// compilation, and the compiler's message names the fault.
void literalConversionDoesNotFitItsValue();
void literalHasAnUnknownConversion();
void literalHasTooFewValues();
void literalHasTooManyValues();
void literalLengthNeedsAWideNumber();

// The text before one value, and how that value is written.
struct LiteralPiece {
    std::string_view text;
    Placeholder placeholder;
};

// A literal checked against the kinds of its values and taken apart: one
// piece per value, then the text after the last one.
template <typename... Values>
class Literal {
public:
    // Implicit, as std::format_string's: it stands for the literal itself.
    template <std::size_t size>
    consteval Literal(const char (&text)[size]) : Literal(std::string_view{text, size - 1})  // NOLINT
    {
    }

    consteval Literal(std::string_view text)  // NOLINT
    {
        constexpr std::array<ValueKind, sizeof...(Values)> kinds{kindOf<Values>()...};
        constexpr std::array<bool, sizeof...(Values)> wide{(sizeof(Values) >= 4)...};
        std::size_t next = 0;
        std::size_t start = 0;
        for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', start)) {
            const Placeholder placeholder = readPlaceholder(text, at);
            ValueKind wanted = ValueKind::number;
            switch (placeholder.conversion) {
            case 'd':
            case 'u':
                wanted = ValueKind::number;
                break;
            case 's':
                wanted = ValueKind::text;
                break;
            case 'c':
                wanted = ValueKind::byte;
                break;
            default:
                literalHasAnUnknownConversion();
            }
            if (placeholder.isLong && wanted != ValueKind::number) {
                literalHasAnUnknownConversion();
            }
            if (next == kinds.size()) {
                literalHasTooFewValues();
            }
            if (kinds[next] != wanted) {
                literalConversionDoesNotFitItsValue();
            }
            if (placeholder.isLong && !wide[next]) {
                literalLengthNeedsAWideNumber();
            }
            pieces_[next++] = {text.substr(start, at - start), placeholder};
            start = at + placeholder.length;
        }
        if (next != kinds.size()) {
            literalHasTooManyValues();
        }
        tail_ = text.substr(start);
    }

    [[nodiscard]] constexpr std::span<const LiteralPiece, sizeof...(Values)> pieces() const { return pieces_; }
    [[nodiscard]] constexpr std::string_view tail() const { return tail_; }

private:
    std::array<LiteralPiece, sizeof...(Values)> pieces_{};
    std::string_view tail_;
};

// One value as the writer takes it.
struct PrintValue {
    std::uint64_t number = 0;
    std::string_view text;
    char byte = '\0';
};

// Writes each piece's text and then its value, and at last the tail.
void printPieces(OutputStream& output, std::span<const LiteralPiece> pieces, std::span<const PrintValue> values,
                 std::string_view tail);

template <typename Value>
PrintValue printValue(const Value& value)
{
    PrintValue converted;
    if constexpr (isText<Value>) {
        converted.text = value;
    } else if constexpr (std::is_same_v<Value, char>) {
        converted.byte = value;
    } else {
        converted.number = value;
    }
    return converted;
}

// A value as a literal sees it: a string literal is text.
template <typename Value>
using ValueOf = std::conditional_t<std::is_array_v<Value>, const std::remove_extent_t<Value>*, Value>;

// Writes `format` with its placeholders replaced by `values`, straight onto
// the stream, so a line has no length limit.
template <typename... Values>
void print(OutputStream& output, const Literal<ValueOf<Values>...>& literal, const Values&... values)
{
    const std::array<PrintValue, sizeof...(Values)> list{printValue<ValueOf<Values>>(values)...};
    printPieces(output, literal.pieces(), list, literal.tail());
}

}  // namespace kelvor
