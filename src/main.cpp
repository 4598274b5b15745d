#include <span>

#include "run.hpp"
#include "system_calls.hpp"
#include "system_services.hpp"

int main(int argc, char** argv)
{
    kelvor::OperatingSystem system;
    kelvor::FileServices files{system};
    kelvor::OutputStream output{system, kelvor::standardOutput};
    kelvor::OutputStream errors{system, kelvor::standardError};
    // Some systems start a program with no arguments at all, not even its name.
    const std::span<const char* const> arguments =
        argc > 0 ? std::span<const char* const>{argv + 1, static_cast<std::size_t>(argc - 1)}
                 : std::span<const char* const>{};
    return static_cast<int>(kelvor::run(arguments, files, output, errors));
}
