#include <array>
#include <cstddef>
#include <span>

#include "run.hpp"
#include "system_calls.hpp"
#include "system_services.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <string_view>
#endif

namespace {

// Large enough that even a long listing leaves in a few system calls; a
// DOS program has one 64 KiB segment for its code, data and stack.
#ifdef KELVOR_DOS
constexpr std::size_t outputBufferSize = 4 * 1024;
#else
constexpr std::size_t outputBufferSize = 64 * 1024;
#endif

int listAndEnd(kelvor::OperatingSystem& system, std::span<const char* const> arguments)
{
    std::array<char, outputBufferSize> outputBuffer;
    // Standard error carries one line at most.
    std::array<char, 64> errorBuffer;
    kelvor::OutputStream output{system, kelvor::standardOutput, outputBuffer};
    kelvor::OutputStream errors{system, kelvor::standardError, errorBuffer};
    return static_cast<int>(kelvor::run(arguments, system, output, errors));
}

}  // namespace

#ifdef _WIN32

// A narrow main gets its arguments in the ANSI code page, which cannot hold
// every name; the wide ones are the names as the system holds them. Each is
// carried on in UTF-8, which the system calls turn back into the wide name.
int wmain(int argc, wchar_t** argv)
{
    kelvor::OperatingSystem system;
    const auto count = static_cast<std::size_t>(argc > 0 ? argc - 1 : 0);
    std::size_t size = 0;
    for (std::size_t i = 0; i < count; ++i) {
        size += static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, argv[i + 1], -1, nullptr, 0, nullptr, nullptr));
    }
    auto* const arguments = static_cast<const char**>(std::malloc(count * sizeof(const char*) + 1));
    auto* text = static_cast<char*>(std::malloc(size + 1));
    if (arguments == nullptr || text == nullptr) {
        // A failure of the platform's own, before the program's work begins.
        constexpr std::string_view failure = "Kelvor: not enough memory.\n";
        static_cast<void>(system.write(kelvor::standardError, failure));
        return 255;
    }
    for (std::size_t i = 0; i < count; ++i) {
        arguments[i] = text;
        const int written = WideCharToMultiByte(CP_UTF8, 0, argv[i + 1], -1, text, static_cast<int>(size), nullptr,
                                                nullptr);
        text += written;
        size -= static_cast<std::size_t>(written);
    }
    return listAndEnd(system, {arguments, count});
}

#else

int main(int argc, char** argv)
{
    kelvor::OperatingSystem system;
    // Some systems start a program with no arguments at all, not even its name.
    return listAndEnd(system, argc > 0 ? std::span<const char* const>{argv + 1, static_cast<std::size_t>(argc - 1)}
                                       : std::span<const char* const>{});
}

#endif
