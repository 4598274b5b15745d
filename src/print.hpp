#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform.hpp"

namespace kelvor {

// One value for a placeholder of a message or listing literal.
class PrintArgument {
public:
    enum class Kind { number, text, byte };

    static PrintArgument number(std::uint64_t value) { return {Kind::number, value, {}}; }
    static PrintArgument text(std::string_view value) { return {Kind::text, 0, value}; }
    static PrintArgument byte(std::uint8_t value) { return {Kind::byte, value, {}}; }

    Kind kind;
    std::uint64_t value;
    std::string_view characters;
};

// Writes `format` with its placeholders replaced by `arguments`, in order.
// The placeholders are those of printf that the literals use: an optional
// '-' (left-justify) or '0' (zero-pad), a minimum width, an optional 'l',
// and d or u (a number in decimal), s (text) or c (one byte, written as it
// is, 0x00 included). No value is ever cut to its width. The values are
// written straight onto the stream, so a line has no length limit.
void print(OutputStream& output, std::string_view format, std::initializer_list<PrintArgument> arguments);

}  // namespace kelvor
