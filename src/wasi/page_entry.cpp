// The page's one module: both programs, each run under its own name, as the
// page's worker names it. Apart, the two modules hold the C library and the
// core twice, and the page would be a sixth larger.

#include <cstddef>
#include <span>
#include <string_view>

#include "notes/notes_run.hpp"
#include "run.hpp"
#include "system_calls.hpp"

int main(int argc, char** argv)
{
    kelvor::OperatingSystem system;
    const auto arguments = argc > 0 ? std::span<const char* const>{argv + 1, static_cast<std::size_t>(argc - 1)}
                                    : std::span<const char* const>{};
    if (argc > 0 && std::string_view{argv[0]} == "kelvor-notes") {
        kelvor::CompanionSystem companions;
        return kelvor::runNotesProcess(arguments, system, companions);
    }
    return kelvor::runProcess(arguments, system);
}
