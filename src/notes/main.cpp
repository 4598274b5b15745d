/*
 * Hands the command line, without the program's name, and two system objects to the notes' run,
 * whose result is the exit code.
 */
#include <cstddef>
#include <span>

#include "notes/notes_run.hpp"
#include "system_calls.hpp"

int main(int argc, char** argv)
{
    kelvor::OperatingSystem system;
    kelvor::CompanionSystem companions;
    const auto arguments = argc > 0 ? std::span<const char* const>{argv + 1, static_cast<std::size_t>(argc - 1)}
                                    : std::span<const char* const>{};
    return kelvor::runNotesProcess(arguments, system, companions);
}
