#pragma once

#include <cstddef>
#include <span>

#include "system_calls.hpp"

namespace kelvor {

// Windows hands a program its arguments in UTF-16, as the system holds the
// names; the program carries them on in UTF-8. This is that conversion,
// plain code that runs on every system: each wchar_t holds one UTF-16 code
// unit, as on Windows.

// A surrogate without its pair, legal in a Windows name, has no UTF-8 form.
// The name shown holds U+FFFD in its place, as the system's own conversion
// makes it; the name carried to the open holds the surrogate's own three
// bytes (WTF-8, as some runtimes carry such names), so that the wide name
// comes back exactly. Both take the same bytes.
enum class UnpairedSurrogate { asReplacement, asItself };

// The storage that the UTF-8 arguments take.
struct Utf8ArgumentsSize {
    // The arguments' pointers and the null pointer after them.
    std::size_t pointers = 0;
    // Their text, each argument with its terminating zero.
    std::size_t textBytes = 0;
};

[[nodiscard]] Utf8ArgumentsSize utf8ArgumentsSize(std::span<const wchar_t* const> arguments);

// Converts `arguments` into storage of the size above: `pointers` gets one
// pointer into `text` for each argument, then the null pointer. Yields the
// converted arguments.
std::span<const char* const> toUtf8Arguments(std::span<const wchar_t* const> arguments,
                                            std::span<const char*> pointers, std::span<char> text,
                                            UnpairedSurrogate surrogates);

// The UTF-16 code units of `name`, its terminating zero included, where
// `name` is UTF-8 or a name carried as above; 0 where it is neither
// (an overlong form, a code point above U+10FFFF, a sequence cut short).
[[nodiscard]] std::size_t wideNameUnits(const char* name);

// Converts `name` into `units`, of the size above.
void toWideName(const char* name, std::span<wchar_t> units);

// The system calls, with each argument shown opened by its name as carried:
// the run opens the very argument it is given, so the argument is known by
// its place, and every other name is opened as it is.
class CarriedArgumentNames final : public SystemCalls {
public:
    CarriedArgumentNames(SystemCalls& system, std::span<const char* const> shown,
                         std::span<const char* const> carried) noexcept
        : system_{system}, shown_{shown}, carried_{carried}
    {
    }

    [[nodiscard]] int open(const char* path) override;
    [[nodiscard]] FileKind kind(int descriptor) override { return system_.kind(descriptor); }
    [[nodiscard]] std::ptrdiff_t read(int descriptor, std::span<std::uint8_t> buffer) override
    {
        return system_.read(descriptor, buffer);
    }
    [[nodiscard]] std::ptrdiff_t write(int descriptor, std::string_view bytes) override
    {
        return system_.write(descriptor, bytes);
    }
    [[nodiscard]] int close(int descriptor) override { return system_.close(descriptor); }

private:
    SystemCalls& system_;
    std::span<const char* const> shown_;
    std::span<const char* const> carried_;
};

}  // namespace kelvor
