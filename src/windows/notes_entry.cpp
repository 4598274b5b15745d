/*
 * Starts runNotesProcess the same way over converted arguments; `companions` is captured by
 * reference and lives until the run returns.
 */
#include <span>

#include "notes/notes_run.hpp"
#include "wide_entry.hpp"

int wmain(int argc, wchar_t** argv)
{
    kelvor::OperatingSystem system;
    kelvor::CompanionSystem companions;
    return kelvor::runOverWideArguments(
        argc, argv, system, [&](std::span<const char* const> arguments, kelvor::SystemCalls& names) {
            return kelvor::runNotesProcess(arguments, names, companions);
        });
}
