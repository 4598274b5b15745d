#include "program.hpp"

#include "table_bytes.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvor::test {

using tools::writeFile;

extern "C" char** environ;

ProgramRun runProgram(const std::vector<std::string>& command, const ProgramOptions& options)
{
    const ScratchDirectory capture;
    const std::string outputPath = options.outputPath.empty() ? capture.path() + "/stdout" : options.outputPath;
    const std::string errorsPath = capture.path() + "/stderr";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.inputClosed) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.secondsAllowed);
    int waitStatus = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &waitStatus, WNOHANG);
        if (ended == child) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            throw std::runtime_error("cannot wait for " + command[0]);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-child, SIGKILL);
            while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            throw std::runtime_error(command[0] + " did not end within " + std::to_string(options.secondsAllowed) +
                                     " s and was killed");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    ProgramRun result;
    if (options.outputPath.empty()) {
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

bool Target::isWindows() const
{
    return program.ends_with(".exe");
}

bool Target::isDos() const
{
    return program.ends_with(".COM");
}

bool Target::isWasi() const
{
    return program.ends_with(".mjs");
}

std::string Target::written(const std::string& text) const
{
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
        if (byte == '"') {
            quoted = !quoted;
        } else if (!quoted && (byte == ' ' || byte == '\t')) {
            inWord = false;
            continue;
        }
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

const Target& targetUnderTest()
{
    static const Target target = [] {
        Target parsed;
        const char* closeFails = std::getenv("KELVOR_CLOSE_FAILS");
        parsed.closeFailsProgram = closeFails != nullptr ? closeFails : "";
        const char* setting = std::getenv("KELVOR_COMMAND");
        if (setting == nullptr || *setting == '\0') {
            parsed.program = KELVOR_BUILT_BINARY;
            return parsed;
        }
        parsed.runner = splitWords(setting);
        if (parsed.runner.empty()) {
            throw std::runtime_error("KELVOR_COMMAND holds no word: it names the program under test, last");
        }
        parsed.program = std::filesystem::absolute(parsed.runner.back()).string();
        parsed.runner.pop_back();
        return parsed;
    }();
    return target;
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        if (!directory.empty() && ::access((directory + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

ScratchDirectory::ScratchDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kelvor-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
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
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string hexDump(const std::string& bytes)
{
    std::ostringstream dump;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned char>(bytes[i]));
        dump << (i % 16 == 0 ? "\n" : "") << cell;
    }
    return dump.str();
}

}  // namespace kelvor::test
