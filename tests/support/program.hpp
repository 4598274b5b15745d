#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvor::testing {

// What one run of a program left behind.
struct ProgramRun {
    std::string output;
    std::string errors;
    std::optional<int> status;  // empty when a signal ended it
    std::optional<int> signal;
};

struct ProgramOptions {
    std::string workingDirectory = ".";
    // Where standard output goes; empty: captured into ProgramRun::output.
    std::string outputPath;
};

// Runs `command` (its first word the program) with standard input on /dev/null.
[[nodiscard]] ProgramRun runProgram(const std::vector<std::string>& command, const ProgramOptions& options = {});

// The kelvor binary under test: KELVOR_BINARY when set, else the one built here.
[[nodiscard]] std::string kelvorBinary();

// The command that runs the binary under test on `arguments`, behind the
// words of KELVOR_RUNNER when that is set (valgrind, for one).
[[nodiscard]] std::vector<std::string> kelvorCommand(const std::vector<std::string>& arguments);

// Whether `program` is found on PATH.
[[nodiscard]] bool onPath(const std::string& program);

// A fresh directory, removed with everything in it when this goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    // Writes a file below the directory and yields its full path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::string path_;
};

[[nodiscard]] std::string readWholeFile(const std::string& path);

// Bytes as hex, sixteen a line, for messages on a mismatch.
[[nodiscard]] std::string hexDump(const std::string& bytes);

}  // namespace kelvor::testing
