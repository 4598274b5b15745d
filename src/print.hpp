#pragma once

#include "platform.hpp"

namespace kelvor {

// MinGW formats with its own printf family, which follows the GNU rules.
#if defined(__MINGW32__)
#define KELVOR_PRINTF_FORMAT gnu_printf
#else
#define KELVOR_PRINTF_FORMAT printf
#endif

// Formats like printf and writes exactly the bytes formatted, a 0x00 byte
// from "%c" included. `format` is always one of the program's literals.
[[gnu::format(KELVOR_PRINTF_FORMAT, 2, 3)]] void print(OutputStream& output, const char* format, ...);

}  // namespace kelvor
