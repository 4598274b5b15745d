#include "print.hpp"

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

namespace kelvor {

void print(OutputStream& output, const char* format, ...)
{
    // Every line fits here but one that carries a very long path.
    char line[256];

    std::va_list arguments;
    va_start(arguments, format);
    std::va_list retry;
    va_copy(retry, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);

    if (length >= 0 && static_cast<std::size_t>(length) < sizeof line) {
        // The count, not strlen: a type byte 0x00 is part of the line.
        output.write({line, static_cast<std::size_t>(length)});
    } else if (length >= 0) {
        std::vector<char> longLine(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(longLine.data(), longLine.size(), format, retry);
        output.write({longLine.data(), static_cast<std::size_t>(length)});
    }
    va_end(retry);
}

}  // namespace kelvor
