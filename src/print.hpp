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
// formats, and the compiler checks each one against the values it is given,
// as std::format checks its strings: a placeholder is an optional '-'
// (left-justify) or '0' (zero-pad), a minimum width, an optional 'l', and
// d or u (an unsigned number, in decimal), s (text) or c (one byte, written
// as it is, 0x00 included); "%%" is a '%'. No value is ever cut to its width.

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

// A literal checked against the kinds of its values.
template <typename... Values>
class Literal {
public:
    // Implicit, as std::format_string's: it stands for the literal itself.
    template <std::size_t size>
    consteval Literal(const char (&text)[size]) : Literal(std::string_view{text, size - 1})  // NOLINT
    {
    }

    consteval Literal(std::string_view text) : text_{text}  // NOLINT
    {
        constexpr std::array<ValueKind, sizeof...(Values)> kinds{kindOf<Values>()...};
        constexpr std::array<bool, sizeof...(Values)> wide{(sizeof(Values) >= 4)...};
        std::size_t next = 0;
        for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
            const Placeholder placeholder = readPlaceholder(text, at);
            at += placeholder.length;
            if (placeholder.conversion == '%' && placeholder.length == 2) {
                continue;
            }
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
            ++next;
        }
        if (next != kinds.size()) {
            literalHasTooManyValues();
        }
    }

    [[nodiscard]] constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// One value as the writer takes it.
struct PrintValue {
    std::uint64_t number = 0;
    std::string_view text;
    char byte = '\0';
};

// Writes `format`, checked beforehand, with its placeholders filled from `values` in order.
void printValues(OutputStream& output, std::string_view format, std::span<const PrintValue> values);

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
void print(OutputStream& output, Literal<ValueOf<Values>...> format, const Values&... values)
{
    const std::array<PrintValue, sizeof...(Values)> list{printValue<ValueOf<Values>>(values)...};
    printValues(output, format.text(), list);
}

}  // namespace kelvor
