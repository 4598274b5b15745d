#include "print.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelvor {

void print(OutputStream& output, const char* format, ...)
{
    // Every line fits here but one that carries a very long path.
    char line[256];

    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);

    const auto size = static_cast<std::size_t>(length) + 1;
    if (length < 0) {
        output.lose();
    } else if (size <= sizeof line) {
        // The count, not strlen: a type byte 0x00 is part of the line.
        output.write({line, size - 1});
    } else if (auto* longLine = static_cast<char*>(std::malloc(size))) {
        // The C allocator, not the C++ one: the program then needs nothing
        // of the C++ runtime, whose start-up and exception pool cost time.
        std::vsnprintf(longLine, size, format, again);
        output.write({longLine, size - 1});
        std::free(longLine);
    } else {
        output.lose();
    }
    va_end(again);
}

}  // namespace kelvor
