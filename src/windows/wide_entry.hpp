#pragma once

// A Windows program's entry is wmain, whose arguments are the names as the
// system holds them, where a narrow main would get them in the ANSI code
// page, which cannot hold every name. They are carried on in UTF-8, which
// the system calls turn back into the wide names: shown with U+FFFD for a
// surrogate without its pair, and opened by the name as carried, which keeps
// it (arguments.hpp).

#include <cstddef>
#include <new>
#include <span>
#include <string_view>

#include "arguments.hpp"
#include "system_calls.hpp"

namespace kelvor {

// Runs `program(arguments, system)` over wmain's arguments, those after the
// program's own name, and yields its status.
template <typename Program>
int runOverWideArguments(int argc, wchar_t** argv, OperatingSystem& system, Program program)
{
    const auto wide = argc > 0 ? std::span<const wchar_t* const>{argv + 1, static_cast<std::size_t>(argc - 1)}
                               : std::span<const wchar_t* const>{};
    const Utf8ArgumentsSize size = utf8ArgumentsSize(wide);
    auto* const pointers = new (std::nothrow) const char*[2 * size.pointers];
    auto* const text = new (std::nothrow) char[2 * size.textBytes];
    if (pointers == nullptr || text == nullptr) {
        // A failure of the platform's own, before the program's work begins.
        constexpr std::string_view failure = "Kelvor: not enough memory.\n";
        static_cast<void>(system.write(standardError, failure));
        return 255;
    }
    // Kept until the process ends, as a runtime keeps the narrow arguments.
    const auto shown =
        toUtf8Arguments(wide, {pointers, size.pointers}, {text, size.textBytes}, UnpairedSurrogate::asReplacement);
    const auto carried = toUtf8Arguments(wide, {pointers + size.pointers, size.pointers},
                                         {text + size.textBytes, size.textBytes}, UnpairedSurrogate::asItself);
    CarriedArgumentNames names{system, shown, carried};
    return program(shown, names);
}

}  // namespace kelvor
