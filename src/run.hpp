#pragma once

#include <array>
#include <cstddef>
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

// A process's standard output and standard error, each with the buffer it
// holds back. The output buffer's size is the build's: large enough that even
// a long listing leaves in a few system calls, and within a DOS program's one
// 64 KiB segment there.
class StandardStreams {
public:
    explicit StandardStreams(SystemCalls& system) noexcept
        : output{system, standardOutput, outputBuffer_}, errors{system, standardError, errorBuffer_}
    {
    }

private:
    std::array<char, KELVOR_OUTPUT_BUFFER_BYTES> outputBuffer_;
    // Standard error carries one line at most.
    std::array<char, 64> errorBuffer_;

public:
    OutputStream output;
    OutputStream errors;
};

// A process from its start to its end: the run over the standard streams,
// and the status that the process ends with.
[[nodiscard]] int runProcess(std::span<const char* const> arguments, SystemCalls& system);

}  // namespace kelvor
