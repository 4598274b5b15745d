/*
 * Runs the program under test as a child process and gathers its output, errors and exit status or
 * signal. Each run captures into a scratch directory of its own, through files or, for a lagging
 * reader, a pipe emptied by a thread. The command comes from a target that is built once, from the
 * environment and from the arguments that main has handed over, so those must be taken before the
 * target is first asked for. Failures of the harness itself are thrown as exceptions, while those
 * of the program are returned as results.
 */
#include "program.hpp"

#include "table_bytes.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvor::test {

using tools::writeFile;

// C linkage makes this the C library's own variable, although it is declared inside a namespace.
// The child gets the harness's environment through it.
extern "C" char** environ;

namespace {

// The first program of that name on PATH, where an empty entry is the
// current folder, as the shell and execvp take it.
std::optional<std::string> findOnPath(const std::string& program)
{
    // Without a PATH the stream is empty, the loop does not run and nothing is found.
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        const std::string file = (directory.empty() ? "." : directory) + "/" + program;
        if (::access(file.c_str(), X_OK) == 0) {
            return file;
        }
    }
    return std::nullopt;
}

// The file `program` names: itself where it holds a slash, else the first
// of that name on PATH. Looked up before the fork, where the child may call
// only what is safe after a fork in a process with threads.
std::string programFile(const std::string& program)
{
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const std::optional<std::string> file = findOnPath(program);
    if (!file) {
        throw std::runtime_error("cannot find " + program + " on PATH");
    }
    return *file;
}

// In the child: its own process group, its standard streams, its folder and
// its limits, then the program. Any failure ends the child with status 127.
// `outputPipe`, where it is not -1, is standard output's in place of
// `outputPath`.
[[noreturn]] void startChild(const std::string& file, char* const argv[], const ProgramOptions& options,
                             const std::string& outputPath, int outputPipe, const std::string& errorsPath)
{
    ::setpgid(0, 0);
    const int input = options.inputClosed ? -1 : ::open("/dev/null", O_RDONLY);
    const int output = outputPipe >= 0 ? outputPipe : ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Closing an input that is already closed counts as success, hence EBADF. dup2 leaves the copy
    // without the close-on-exec flag, so the pipe's writing end outlives the exec as descriptor 1
    // even though pipe2 set that flag on the original.
    const bool streams = (options.inputClosed ? ::close(0) >= 0 || errno == EBADF : ::dup2(input, 0) == 0) &&
                         output >= 0 && ::dup2(output, 1) == 1 && errors >= 0 && ::dup2(errors, 2) == 2 &&
                         (!options.nonBlockingPipe || ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK) == 0);
    // The limit holds for each file that the program writes, and it is kept across the exec. Going
    // past it raises SIGXFSZ.
    const rlimit fileSize{.rlim_cur = outputLimitBytes, .rlim_max = outputLimitBytes};
    // SIGXFSZ dumps core by default, which would leave a file in the program's folder.
    const rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
    // The folder changes only after the capture files are open, so a relative output path is taken
    // from the harness's folder and not from the program's.
    if (!streams || ::chdir(options.workingDirectory.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0 ||
        ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        ::_exit(127);
    }
    // An open may have returned 0, 1 or 2 if the harness itself was started with that stream
    // closed. Such a number is now one of the child's streams and has to stay open.
    for (const int descriptor : {input, output, errors}) {
        if (descriptor > 2) {
            ::close(descriptor);
        }
    }
    ::execve(file.c_str(), argv, environ);
    ::_exit(127);
}

// The reading end of a pipe, read on a thread of its own as a reader that
// lags behind reads: nothing for a fifth of a second, then 4 KiB a
// millisecond, to the end.
class LaggingPipeReader {
public:
    explicit LaggingPipeReader(int descriptor) : descriptor_{descriptor}, thread_{[this] { readAll(); }} {}
    // The thread holds a pointer to this object, so the object must not be copied or moved while
    // the thread runs.
    LaggingPipeReader(const LaggingPipeReader&) = delete;
    LaggingPipeReader& operator=(const LaggingPipeReader&) = delete;
    ~LaggingPipeReader()
    {
        // The descriptor may be closed only after the thread has stopped reading from it.
        finish();
        ::close(descriptor_);
    }

    // What was read, once every writer has closed its end.
    std::string bytes() &&
    {
        // Joining first is what makes the bytes readable here without a lock.
        finish();
        return std::move(bytes_);
    }

private:
    void finish()
    {
        // Both bytes() and the destructor come here, and a thread can be joined only once.
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void readAll()
    {
        // The pause lets a program that writes more than the pipe holds fill it, so that its next
        // write has to wait, or fails where the pipe is non-blocking.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::array<char, 4096> piece{};
        // A count of 0 means that every writing end is closed. An interrupted read is tried again,
        // and any other error ends the reading.
        for (ssize_t count = 0; (count = ::read(descriptor_, piece.data(), piece.size())) > 0 || (count < 0 && errno == EINTR);) {
            if (count > 0) {
                bytes_.append(piece.data(), static_cast<std::size_t>(count));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    int descriptor_;
    std::string bytes_;
    // Declared last, so that the descriptor and the string exist before the thread that uses them
    // starts.
    std::thread thread_;
};

ProgramRun runOnce(const std::vector<std::string>& command, const ProgramOptions& options)
{
    const ScratchDirectory capture;
    // Where the caller names a path, the output goes there and the result's output stays empty.
    const std::string outputPath = options.outputPath.empty() ? capture.path() + "/stdout" : options.outputPath;
    const std::string errorsPath = capture.path() + "/stderr";

    const std::string file = programFile(command.at(0));
    std::vector<char*> argv;
    for (const std::string& word : command) {
        // execve asks for pointers to non-const characters but does not change them. They point
        // into `command`, which outlives the call.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    const bool lagging = options.laggingReader && options.outputPath.empty();
    // A writing end of -1 tells startChild to use the output file instead.
    int pipeEnds[2] = {-1, -1};
    if (lagging && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for " + command[0]);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    if (child == 0) {
        startChild(file, argv.data(), options, outputPath, pipeEnds[1], errorsPath);
    }
    std::optional<LaggingPipeReader> reader;
    // The parent's copy of the writing end must go, or the reader would never see the end of the
    // pipe and joining its thread would hang. The thread starts after the fork, so the child has
    // no part in it.
    if (lagging) {
        ::close(pipeEnds[1]);
        reader.emplace(pipeEnds[0]);
    }
    // Set here too, so that the group is there before a kill is sent to it.
    ::setpgid(child, child);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.secondsAllowed);
    int waitStatus = 0;
    for (;;) {
        // With WNOHANG the call returns 0 while the child still runs, so the loop can watch the
        // deadline between checks.
        const pid_t ended = waitpid(child, &waitStatus, WNOHANG);
        if (ended == child) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            throw std::runtime_error("cannot wait for " + command[0]);
        }
        // The negative number sends the kill to the whole group, so processes that the program
        // started there end too. One left alive could hold the pipe open and keep the reader's
        // destructor waiting.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-child, SIGKILL);
            // Collects the killed child, so that no zombie is left behind before the exception.
            while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            throw std::runtime_error(command[0] + " did not end within " + std::to_string(options.secondsAllowed) +
                                     " s and was killed");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    ProgramRun result;
    if (reader) {
        // This waits until all writers have closed the pipe, which may be later than the child's
        // own end if it left a process running.
        result.output = std::move(*reader).bytes();
    } else if (options.outputPath.empty()) {
        result.output = readWholeFile(outputPath);
    }
    result.errors = readWholeFile(errorsPath);
    if (WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.signal = WTERMSIG(waitStatus);
    }
    return result;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& command, const ProgramOptions& options)
{
    ProgramRun run = runOnce(command, options);
    // All three signs are needed: a program that printed anything or ended with another status has
    // started, and its result stands. What the first run left in the working folder is still there
    // for the second.
    if (run.status == 1 && run.output.empty() && run.errors.find(wineCouldNotStart) != std::string::npos) {
        std::cerr << "note: " << command.at(0) << ": Wine could not start the process (\"" << wineCouldNotStart
                  << "\"); it is run once more\n";
        run = runOnce(command, options);
    }
    return run;
}

std::string Target::written(const std::string& text) const
{
    // Only Windows and DOS builds end lines with CR LF, so "a\nb" becomes "a\r\nb" for them. Text
    // that already holds a CR LF would get a second CR.
    if (!isWindows() && !isDos()) {
        return text;
    }
    std::string converted;
    for (const char byte : text) {
        if (byte == '\n') {
            converted += '\r';
        }
        converted += byte;
    }
    return converted;
}

std::vector<std::string> Target::command(const std::vector<std::string>& arguments) const
{
    return command(program, arguments);
}

std::vector<std::string> Target::command(const std::string& otherProgram,
                                         const std::vector<std::string>& arguments) const
{
    // The runner's words come first, so that it is the runner that starts and receives the program
    // as an argument.
    std::vector<std::string> words = runner;
    words.push_back(otherProgram);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    bool inWord = false;
    bool quoted = false;
    for (const char byte : text) {
        // A quote only switches the mode and may stand inside a word: a"b c"d gives the one word
        // "ab cd". There is no escape for a quote.
        if (byte == '"') {
            quoted = !quoted;
        } else if (!quoted && (byte == ' ' || byte == '\t')) {
            inWord = false;
            continue;
        }
        // This comes before the quote is dropped, so a pair of quotes with nothing between them
        // still gives an empty word.
        if (!inWord) {
            words.emplace_back();
            inWord = true;
        }
        if (byte != '"') {
            words.back() += byte;
        }
    }
    if (quoted) {
        throw std::runtime_error("a double quote is not closed in: " + text);
    }
    return words;
}

namespace {

// These three carry the arguments from takeTargetArguments to targetUnderTest, which copies them
// at its first call; a later change has no effect on the target.
BuildKind givenKind = BuildKind::posix;
std::string givenWideLauncher;
bool givenLaggingReader = false;

}  // namespace

bool takeTargetArguments(int argc, char** argv)
{
    const std::pair<std::string_view, BuildKind> kinds[] = {{"posix", BuildKind::posix},
                                                            {"windows", BuildKind::windows},
                                                            {"dos", BuildKind::dos},
                                                            {"wasi", BuildKind::wasi}};
    constexpr std::string_view kindOption = "--kelvor-kind=";
    constexpr std::string_view launcherOption = "--kelvor-wide-launcher=";
    constexpr std::string_view laggingOption = "--kelvor-lagging-reader";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == laggingOption) {
            givenLaggingReader = true;
            continue;
        }
        // An option with no file after the equals sign fails this test, matches no kind below
        // either, and so is refused.
        if (argument.starts_with(launcherOption) && argument.size() > launcherOption.size()) {
            givenWideLauncher = argument.substr(launcherOption.size());
            continue;
        }
        // Both parts must match: "dos" alone lacks the option, and "--kelvor-kind=" leaves an
        // empty name that is no kind.
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& named) {
            return argument.starts_with(kindOption) && argument.substr(kindOption.size()) == named.first;
        });
        if (kind == std::end(kinds)) {
            std::fprintf(stderr, "not understood: %s (the cases take --kelvor-kind=posix|windows|dos|wasi, --kelvor-wide-launcher=FILE and --kelvor-lagging-reader)\n", argv[i]);
            return false;
        }
        givenKind = kind->second;
    }
    return true;
}

const Target& targetUnderTest()
{
    // Built at the first call and kept for the whole run. If building it throws, the next call
    // tries again.
    static const Target target = [] {
        Target parsed;
        const char* closeFails = std::getenv("KELVOR_CLOSE_FAILS");
        parsed.closeFailsProgram = closeFails != nullptr ? closeFails : "";
        parsed.kind = givenKind;
        parsed.wideLauncher = givenWideLauncher;
        parsed.laggingReader = givenLaggingReader;
        const char* setting = std::getenv("KELVOR_COMMAND");
        // An empty setting counts as none, and the binary of this build is run without a runner.
        if (setting == nullptr || *setting == '\0') {
            parsed.program = KELVOR_BUILT_BINARY;
            return parsed;
        }
        parsed.runner = splitWords(setting);
        if (parsed.runner.empty()) {
            throw std::runtime_error("KELVOR_COMMAND holds no word: it names the program under test, last");
        }
        // Made absolute because the child changes its folder before the program is started. From
        // "wine out/k.exe" the last word becomes the program and "wine" alone stays in the runner.
        parsed.program = std::filesystem::absolute(parsed.runner.back()).string();
        parsed.runner.pop_back();
        return parsed;
    }();
    return target;
}

bool onPath(const std::string& program)
{
    return findOnPath(program).has_value();
}

ScratchDirectory::ScratchDirectory()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp needs the six X at the very end and overwrites them in place, so the path is taken
    // from the pattern only after the call.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelvor-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // A destructor must not throw, so a directory that cannot be removed is left behind without a
    // word.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    const std::string path = path_ + "/" + name;
    if (!writeFile(path, bytes)) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string readWholeFile(const std::string& path)
{
    // Opened at its end, so that the position gives the size; the read then has to go back to the
    // start.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    // In one read: byte by byte, a runaway's 16 MiB takes many seconds
    // under valgrind.
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    // Fewer bytes than the size count as a failure. An empty file asks for none and gives an empty
    // string.
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

std::string hexDump(const std::string& bytes)
{
    // Enough to find a mismatch by; a runaway's megabytes would only bury it.
    constexpr std::size_t mostShown = 65536;
    std::ostringstream dump;
    for (std::size_t i = 0; i < bytes.size() && i < mostShown; ++i) {
        // Two digits, a space and the closing NUL. The cast below keeps a byte such as 0xC4 from
        // being widened as a negative number, which would print more than two digits.
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned char>(bytes[i]));
        // Each row of 16 bytes starts with a line break, the first one too, so the dump begins on
        // a line of its own in a test's message.
        dump << (i % 16 == 0 ? "\n" : "") << cell;
    }
    if (bytes.size() > mostShown) {
        dump << "\n(and " << bytes.size() - mostShown << " bytes more)";
    }
    return dump.str();
}

}  // namespace kelvor::test
