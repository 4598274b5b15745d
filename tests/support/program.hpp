#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
    // Captured through a pipe whose reader lags behind, as `| less` does: it
    // reads nothing for a while, then a piece at a time, so that a program's
    // write to the full pipe has to wait for it.
    bool laggingReader = false;
    // That pipe set non-blocking, as a parent may leave it (a node that
    // spawned the run with a pipe of its own, say): a write to it when full
    // fails at once, where the writer does not wait on a blocking one.
    bool nonBlockingPipe = false;
    // Standard input is /dev/null, or closed.
    bool inputClosed = false;
    // A run that takes longer is killed, with all it started, and reported
    // as a failure: a program that loops fails its case, not the suite.
    int secondsAllowed = 60;
};

// No file that a program writes, its standard output and standard error
// included, may grow beyond this: a runaway ends at once (SIGXFSZ) instead
// of filling the disk. The largest output of any case is some 150 KB.
inline constexpr std::size_t outputLimitBytes = 16 * 1024 * 1024;

// What Wine says, under load, now and then, when it fails to start a
// process at all (status 1, no output): no fault of the program's.
inline constexpr std::string_view wineCouldNotStart = "failed to map the shared user data";

// Runs `command` (its first word the program, found on PATH where it names
// no folder) in a process group of its own, within the limit above. A run
// that Wine could not start (above, on standard error) is run once more,
// and said so on the test's standard error; any other failure stands.
[[nodiscard]] ProgramRun runProgram(const std::vector<std::string>& command, const ProgramOptions& options = {});

// Splits `text` into words: blanks separate them, double quotes group, so
// that a word may hold a space ("/with space/kelvor"). Empty: no word.
[[nodiscard]] std::vector<std::string> splitWords(const std::string& text);

// What a build's program is written for, which its cases take into
// account: the line ends of its text streams, how it finds a name.
enum class BuildKind { posix, windows, dos, wasi };

// The build of kelvor under test, from KELVOR_COMMAND: the words that run it
// (see splitWords), a runner's first (valgrind, wine, qemu-user) and the
// program last. Unset, it is the program built here, run directly. Its
// kind is the cases' argument --kelvor-kind=posix|windows|dos|wasi (posix
// when none is given); a Windows build's --kelvor-wide-launcher=FILE names
// its launcher of wide arguments (tests/contract/wide_launcher.cpp).
// KELVOR_CLOSE_FAILS names the same build's program with a close that
// fails (tests/contract), if there is one. With --kelvor-lagging-reader,
// each case reads the program's standard output as a reader that lags.
struct Target {
    std::vector<std::string> runner;
    std::string program;
    std::string closeFailsProgram;
    BuildKind kind = BuildKind::posix;
    std::string wideLauncher;
    bool laggingReader = false;

    // A Windows or a DOS program, whose text streams write each 0x0A as
    // 0x0D 0x0A, and which finds a name in any case.
    [[nodiscard]] bool isWindows() const { return kind == BuildKind::windows; }
    [[nodiscard]] bool isDos() const { return kind == BuildKind::dos; }
    // A WASI program, run by node through its runner.
    [[nodiscard]] bool isWasi() const { return kind == BuildKind::wasi; }
    [[nodiscard]] bool runsDirectly() const { return runner.empty(); }

    // `text` as this build writes it, from the bytes a Linux build writes.
    [[nodiscard]] std::string written(const std::string& text) const;

    // The command that runs `program` on `arguments` behind the runner.
    [[nodiscard]] std::vector<std::string> command(const std::vector<std::string>& arguments) const;
    [[nodiscard]] std::vector<std::string> command(const std::string& otherProgram,
                                                   const std::vector<std::string>& arguments) const;
};

[[nodiscard]] const Target& targetUnderTest();

// Takes the build's kind and launcher from the arguments that GoogleTest left; false,
// with a message on standard error, where one of them is not understood.
[[nodiscard]] bool takeTargetArguments(int argc, char** argv);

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

// Bytes as hex, sixteen a line, for messages on a mismatch: the first 64 KiB.
[[nodiscard]] std::string hexDump(const std::string& bytes);

}  // namespace kelvor::test
