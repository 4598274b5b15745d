#pragma once

#include <span>

#include "system_services.hpp"

namespace kelvor {

enum class ExitStatus : int {
    success = 0,
    failure = 1,
    // The listing is complete but closing the table file failed: the low
    // eight bits of the close's -1.
    closeFailed = 255,
};

// The whole run: `arguments` are those after the program's own name, and
// the table file is opened through `system`. Every byte of output goes
// through `output`, save the one line that reports a failed write to it,
// which goes to `errors`.
[[nodiscard]] ExitStatus run(std::span<const char* const> arguments, SystemCalls& system, OutputStream& output,
                             OutputStream& errors);

}  // namespace kelvor
