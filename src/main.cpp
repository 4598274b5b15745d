#include <cstddef>
#include <span>

#include "run.hpp"
#include "system_calls.hpp"

int main(int argc, char** argv)
{
    kelvor::OperatingSystem system;
    // Some systems start a program with no arguments at all, not even its name.
    const auto arguments = argc > 0 ? std::span<const char* const>{argv + 1, static_cast<std::size_t>(argc - 1)}
                                    : std::span<const char* const>{};
    return kelvor::runProcess(arguments, system);
}
