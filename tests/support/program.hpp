#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvor::test {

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
    // Standard input is /dev/null, or closed.
    bool inputClosed = false;
    // A run that takes longer is killed, with all it started, and reported
    // as a failure: a program that loops fails its case, not the suite.
    int secondsAllowed = 60;
};

// Runs `command` (its first word the program) in a process group of its own.
[[nodiscard]] ProgramRun runProgram(const std::vector<std::string>& command, const ProgramOptions& options = {});

// Splits `text` into words: blanks separate them, double quotes group, so
// that a word may hold a space ("/with space/kelvor"). Empty: no word.
[[nodiscard]] std::vector<std::string> splitWords(const std::string& text);

// The build of kelvor under test, from KELVOR_COMMAND: the words that run it
// (see splitWords), a runner's first (valgrind, wine, qemu-user) and the
// program last. Unset, it is the program built here, run directly.
// KELVOR_CLOSE_FAILS names the same build's program with a close that fails
// (tests/contract), if there is one.
struct Target {
    std::vector<std::string> runner;
    std::string program;
    std::string closeFailsProgram;

    // A Windows or a DOS program, whose text streams write each 0x0A as
    // 0x0D 0x0A, and which finds a name in any case.
    [[nodiscard]] bool isWindows() const;
    [[nodiscard]] bool isDos() const;
    // A WASI program, run by node through the runner of its name (.mjs).
    [[nodiscard]] bool isWasi() const;
    [[nodiscard]] bool runsDirectly() const { return runner.empty(); }

    // `text` as this build writes it, from the bytes a Linux build writes.
    [[nodiscard]] std::string written(const std::string& text) const;

    // The command that runs `program` on `arguments` behind the runner.
    [[nodiscard]] std::vector<std::string> command(const std::vector<std::string>& arguments) const;
    [[nodiscard]] std::vector<std::string> command(const std::string& otherProgram,
                                                   const std::vector<std::string>& arguments) const;
};

[[nodiscard]] const Target& targetUnderTest();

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

}  // namespace kelvor::test
