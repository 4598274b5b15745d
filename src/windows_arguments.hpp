#pragma once

#include <cstddef>
#include <span>

namespace kelvor {

// Windows hands a program its arguments in UTF-16, as the system holds the
// names; the program carries them on in UTF-8. This is that conversion,
// plain code that runs on every system: each wchar_t holds one UTF-16 code
// unit, as on Windows.

// The storage that the UTF-8 arguments take.
struct Utf8ArgumentsSize {
    // The arguments' pointers and the null pointer after them.
    std::size_t pointers = 0;
    // Their text, each argument with its terminating zero.
    std::size_t textBytes = 0;
};

[[nodiscard]] Utf8ArgumentsSize utf8ArgumentsSize(std::span<const wchar_t* const> arguments);

// Converts `arguments` into storage of the size above: `pointers` gets one
// pointer into `text` for each argument, then the null pointer. A surrogate
// without its pair becomes U+FFFD, as the system's own conversion makes it.
// Yields the converted arguments.
std::span<const char* const> toUtf8Arguments(std::span<const wchar_t* const> arguments,
                                            std::span<const char*> pointers, std::span<char> text);

}  // namespace kelvor
