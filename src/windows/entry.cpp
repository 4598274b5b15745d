/*
 * Starts runProcess over wmain's arguments in UTF-8, giving it `names` rather than `system`, so
 * that arguments open by their carried form.
 */
#include <span>

#include "run.hpp"
#include "wide_entry.hpp"

int wmain(int argc, wchar_t** argv)
{
    kelvor::OperatingSystem system;
    return kelvor::runOverWideArguments(argc, argv, system,
                                        [](std::span<const char* const> arguments, kelvor::SystemCalls& names) {
                                            return kelvor::runProcess(arguments, names);
                                        });
}
