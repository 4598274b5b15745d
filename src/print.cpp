#include "print.hpp"

#include <array>
#include <cstddef>

namespace kelvor {

namespace {

// The part of `text` from `start` on, at most `count` characters. Unlike
// string_view::substr it cannot throw, so the program needs none of the C++
// runtime's exception machinery.
std::string_view slice(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos)
{
    return {text.data() + start, count < text.size() - start ? count : text.size() - start};
}

struct Placeholder {
    bool leftJustified = false;
    bool zeroPadded = false;
    std::size_t width = 0;
    char conversion = '\0';
    std::size_t length = 0;  // of the placeholder's own text
};

// Reads the placeholder that starts at `start`, just after its '%'.
Placeholder readPlaceholder(std::string_view format, std::size_t start)
{
    Placeholder placeholder;
    std::size_t at = start;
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
        ++at;
    }
    if (at < format.size()) {
        placeholder.conversion = format[at];
        ++at;
    }
    placeholder.length = at - start + 1;
    return placeholder;
}

void writePadding(OutputStream& output, char fill, std::size_t count)
{
    static constexpr std::string_view spaces = "                ";
    static constexpr std::string_view zeros = "0000000000000000";
    const std::string_view run = fill == '0' ? zeros : spaces;
    for (; count > run.size(); count -= run.size()) {
        output.write(run);
    }
    output.write(slice(run, 0, count));
}

void writeValue(OutputStream& output, const Placeholder& placeholder, const PrintArgument& argument)
{
    std::array<char, 20> digits{};  // enough for any 64-bit number
    std::string_view value;
    switch (argument.kind) {
    case PrintArgument::Kind::number: {
        std::size_t first = digits.size();
        std::uint64_t number = argument.value;
        do {
            digits[--first] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        value = {digits.data() + first, digits.size() - first};
        break;
    }
    case PrintArgument::Kind::text:
        value = argument.characters;
        break;
    case PrintArgument::Kind::byte:
        digits[0] = static_cast<char>(argument.value);
        value = {digits.data(), 1};
        break;
    }

    const std::size_t padding = placeholder.width > value.size() ? placeholder.width - value.size() : 0;
    if (placeholder.leftJustified) {
        output.write(value);
        writePadding(output, ' ', padding);
    } else {
        writePadding(output, placeholder.zeroPadded ? '0' : ' ', padding);
        output.write(value);
    }
}

}  // namespace

void print(OutputStream& output, std::string_view format, std::initializer_list<PrintArgument> arguments)
{
    const PrintArgument* argument = arguments.begin();
    std::size_t literalStart = 0;
    std::size_t percent = 0;
    while ((percent = format.find('%', literalStart)) != std::string_view::npos) {
        output.write(slice(format, literalStart, percent - literalStart));
        const Placeholder placeholder = readPlaceholder(format, percent + 1);
        if (placeholder.conversion == '%') {
            output.write("%");
        } else if (argument != arguments.end()) {
            writeValue(output, placeholder, *argument++);
        }
        literalStart = percent + placeholder.length;
    }
    output.write(slice(format, literalStart));
}

}  // namespace kelvor
