// The real program under real failures: an unreadable file, system calls
// that strace makes fail, and the calls it makes, as strace or Wine sees them.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/program.hpp"
#include "table_bytes.hpp"

namespace kelvor::test {
namespace {

using tools::peopleStructure;
using tools::TableBytes;

const std::string head = "Number of data records : 3\n"
                         "Date of last update    : 02/29/124\n"
                         "Field  Field Name  Type       Width    Dec\n";
const std::string firstLine = "    1  CODE        Character      4\n";
const std::string secondLine = "    2  AMOUNT      Numeric        8      2\n";
const std::string total = "** Total **                   00013\n";

TableBytes twoFieldTable()
{
    return std::move(TableBytes().header(124, 2, 29, 3, 13, 97).field("CODE", 'C', 4).field("AMOUNT", 'N', 8, 2));
}

// Why strace cannot watch the program under test here, or nothing.
std::string whyStraceCannotWatch()
{
    if (!targetUnderTest().runsDirectly()) {
        return "does not apply: behind a runner, strace would watch the runner's calls, not the program's";
    }
    if (!onPath("strace")) {
        return "needs strace (Debian: strace)";
    }
    return "";
}

std::vector<std::string> underStrace(const std::string& path, const std::vector<std::string>& strace)
{
    // LeakSanitizer cannot work under ptrace; the other checks still do.
    std::vector<std::string> command{"strace", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P", path};
    command.insert(command.end(), strace.begin(), strace.end());
    const std::vector<std::string> kelvor = targetUnderTest().command({path});
    command.insert(command.end(), kelvor.begin(), kelvor.end());
    return command;
}

TEST(Faults, AFileTheUserMayNotReadCannotBeOpened)
{
    const Target& target = targetUnderTest();
    if (target.isWindows()) {
        GTEST_SKIP() << "does not apply: Wine keeps one prefix per user, and the unprivileged user has none";
    }
    if (target.isDos()) {
        GTEST_SKIP() << "does not apply: DOS has no users and no permissions";
    }
    const ScratchDirectory directory;
    ::chmod(directory.path().c_str(), 0755);
    const std::string path = directory.write("SECRET.DBF", twoFieldTable().terminator().bytes());
    ::chmod(path.c_str(), 0600);
    // A copy beside the table, where the unprivileged user can reach it;
    // a WASI program's runner with the module of its name and the runner's
    // own module.
    std::filesystem::path original(target.program);
    const std::string binary = directory.path() + "/" + original.filename().string();
    std::filesystem::copy_file(original, binary);
    if (target.isWasi()) {
        for (const char* module : {"system-files.mjs", "wasi-host.js"}) {
            std::filesystem::copy_file(original.parent_path() / module, directory.path() + "/" + module);
        }
        std::filesystem::copy_file(original.replace_extension(".wasm"),
                                   std::filesystem::path(binary).replace_extension(".wasm"));
    }

    std::vector<std::string> command;
    if (::geteuid() == 0) {
        if (!onPath("setpriv")) {
            GTEST_SKIP() << "needs setpriv (Debian: util-linux): running as root, there is no unprivileged user";
        }
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        // In a user namespace that maps no other user (reprotest's, a
        // container's), or with a TMPDIR that only root may enter, there is
        // no unprivileged user to run the copy as. (A WASI program is a
        // runner's script, which node reads and nobody executes.)
        std::vector<std::string> probe = command;
        probe.insert(probe.end(), {"test", "-r", binary});
        if (const ProgramRun asNobody = runProgram(probe); asNobody.status != 0) {
            GTEST_SKIP() << "needs an unprivileged user who may read the program's copy in " << directory.path()
                         << ": as uid 65534, `test -r` on it ended with status " << asNobody.status.value_or(-1)
                         << (asNobody.errors.empty() ? "" : ": " + asNobody.errors);
        }
    } else {
        ::chmod(path.c_str(), 0);
    }
    const std::vector<std::string> kelvor = target.command(binary, {"SECRET.DBF"});
    command.insert(command.end(), kelvor.begin(), kelvor.end());

    const ProgramRun run = runProgram(command, {.workingDirectory = directory.path()});
    EXPECT_EQ(run.output, "Kelvor v3.03 QVL Error Opening SECRET.DBF!\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 1);
}

// A file marked immutable, which no one may open for writing, root
// included: where it is set, the flag goes again when this does.
class ImmutableFile {
public:
    explicit ImmutableFile(const std::string& path) : descriptor_{::open(path.c_str(), O_RDONLY)}
    {
        made_ = descriptor_ >= 0 && setImmutable(true);
    }
    ~ImmutableFile()
    {
        if (made_) {
            static_cast<void>(setImmutable(false));
        }
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    [[nodiscard]] bool made() const { return made_; }

private:
    bool setImmutable(bool on) const
    {
        int flags = 0;
        if (::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) != 0) {
            return false;
        }
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(descriptor_, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int descriptor_;
    bool made_ = false;
};

// Every build opens the table for reading only, seen by what the system
// does rather than by a trace: a table that no one may write lists, where
// an open that asked for writing as well would fail (Wine's server, DOSBox
// and node open the host's file as they are asked).
TEST(Faults, ListsATableThatNoOneMayWrite)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "does not apply: only root may mark a file immutable, which root cannot write either";
    }
    const ScratchDirectory directory;
    const std::string path = directory.write("FIXED.DBF", twoFieldTable().terminator().bytes());
    const ImmutableFile immutable{path};
    if (!immutable.made()) {
        GTEST_SKIP() << "does not apply: this file system keeps no immutable flag";
    }
    ASSERT_LT(::open(path.c_str(), O_RDWR), 0) << "an immutable file opened for writing";
    const ProgramRun run = runProgram(targetUnderTest().command({"FIXED.DBF"}), {.workingDirectory = directory.path()});
    EXPECT_EQ(run.output, targetUnderTest().written("Structure for database : FIXED.DBF\n" + head + firstLine +
                                                    secondLine + total));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Faults, InjectedSystemCallFailures)
{
    if (const std::string why = whyStraceCannotWatch(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const ScratchDirectory directory;
    const std::string path = directory.write("T.DBF", twoFieldTable().terminator().repeat(' ', 3 * 13).bytes());
    // No terminator, and nothing after the last descriptor: the walk ends on
    // a read that delivers 0 bytes.
    const std::string bare = directory.write("BARE.DBF", twoFieldTable().bytes());
    const auto listing = [](const std::string& table) {
        return "Structure for database : " + table + "\n" + head + firstLine + secondLine + total;
    };
    struct Case {
        std::string path;
        const char* injection;
        std::string output;
        int status;
    } const cases[] = {
        // The status as the parent's wait reads it: 255, the low eight bits.
        {path, "close:error=EIO", listing(path), 255},
        {path, "read:error=EIO:when=1", "Kelvor v3.03 QVL Read Error!\n", 1},
        {path, "read:error=EIO:when=3", "Structure for database : " + path + "\n" + head + firstLine + total, 0},
        {path, "read:error=EINTR:when=2", listing(path), 0},
        // An open interrupted by a signal is made again.
        {path, "open,openat:error=EINTR:when=1", listing(path), 0},
        // The end of the file after an interrupted read is an end, however
        // errno was left.
        {bare, "read:error=EINTR:when=2", listing(bare), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + ": " + c.injection);
        const ProgramRun run =
            runProgram(underStrace(c.path, {"-o", "/dev/null", "-e", std::string("inject=") + c.injection}));
        EXPECT_EQ(run.output, c.output) << hexDump(run.output);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, c.status);
    }
}

// The status that a parent process reads after a failed close: 255, the
// low eight bits of -1, on every system (a POSIX wait status, DOS's 4Dh).
TEST(Faults, AFailedCloseEndsWithStatus255)
{
    const Target& target = targetUnderTest();
    const std::string& closeFails = target.closeFailsProgram;
    if (closeFails.empty()) {
        GTEST_SKIP() << "does not apply: KELVOR_CLOSE_FAILS names no build of " << target.program
                     << " with a failing close";
    }
    const ProgramRun run = runProgram(target.command(closeFails, {"PEOPLE.DBF"}),
                                      {.workingDirectory = std::string(KELVOR_SOURCE_DIR) + "/examples"});
    const std::string golden = readWholeFile(std::string(KELVOR_SOURCE_DIR) + "/tests/golden/PEOPLE.txt");
    EXPECT_EQ(run.output, target.written(golden));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 255);
}

struct TracedCall {
    std::string name;
    std::string arguments;
};

std::vector<TracedCall> parseTrace(const std::string& log, const std::regex& call)
{
    std::vector<TracedCall> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, call)) {
            calls.push_back({match[1], match[2]});
        }
    }
    return calls;
}

struct AccessCase {
    const char* what;
    TableBytes table;
    std::size_t reads;
};

std::vector<AccessCase> accessCases()
{
    return {
        {"terminator then data records", twoFieldTable().terminator().repeat('*', 3 * 13).raw("\x1A"), 4},
        {"no descriptor", TableBytes().header(1, 2, 3, 1, 1).terminator().repeat(' ', 40), 2},
        // A short count from a file is its end: no further request follows.
        {"a partial block at the end", twoFieldTable().raw("PART"), 4},
    };
}

TEST(Faults, ReadsOneRequestPerRecordAndNeverWritesOrSeeks)
{
    if (const std::string why = whyStraceCannotWatch(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const ScratchDirectory directory;
    const std::regex call(R"(^(?:\d+ +)?([a-z0-9_]+)\((.*)\) += -?\d+)");
    for (const AccessCase& c : accessCases()) {
        SCOPED_TRACE(c.what);
        const std::string path = directory.write("T.DBF", c.table.bytes());
        const std::string log = directory.path() + "/trace.log";
        const ProgramRun run = runProgram(underStrace(path, {"-o", log, "-e", "trace=all"}));
        ASSERT_EQ(run.status, 0);

        std::size_t reads = 0;
        for (const TracedCall& traced : parseTrace(readWholeFile(log), call)) {
            SCOPED_TRACE(traced.name + "(" + traced.arguments + ")");
            if (traced.name == "openat" || traced.name == "open") {
                EXPECT_NE(traced.arguments.find("O_RDONLY"), std::string::npos);
                EXPECT_EQ(std::regex_search(traced.arguments, std::regex("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")), false);
            } else if (traced.name == "read") {
                ++reads;
                EXPECT_NE(traced.arguments.find(", 32"), std::string::npos);
            } else {
                // fcntl: musl sets close-on-exec again after the open.
                const std::vector<std::string> harmless{"fstat", "newfstatat", "statx", "close", "fcntl"};
                EXPECT_NE(std::find(harmless.begin(), harmless.end(), traced.name), harmless.end());
                if (traced.name == "fcntl") {
                    EXPECT_NE(traced.arguments.find("F_SETFD, FD_CLOEXEC"), std::string::npos);
                }
            }
        }
        EXPECT_EQ(reads, c.reads);
    }
}

// Wine's relay trace shows every call the program makes into the C runtime.
TEST(Faults, ReadsOneRequestPerRecordThroughTheWindowsRuntime)
{
    if (!targetUnderTest().isWindows()) {
        GTEST_SKIP() << "does not apply: only a Windows program calls the Windows C runtime";
    }
    const ScratchDirectory directory;
    const std::regex call(R"(Call msvcrt\.(_read|_lseek|_lseeki64|_chsize|_chsize_s)\((.*)\) ret=)");
    const std::regex tableOpen(R"(Call (?:KERNEL32|kernelbase)\.(CreateFileW)\([0-9a-f]+ L"T\.DBF",([0-9a-f]+),)");
    for (const AccessCase& c : accessCases()) {
        SCOPED_TRACE(c.what);
        directory.write("T.DBF", c.table.bytes());
        // The runner's own setting of Wine's debug channels gives way to the relay.
        std::vector<std::string> command = targetUnderTest().command({"T.DBF"});
        std::replace_if(
            command.begin(), command.end(), [](const std::string& word) { return word.starts_with("WINEDEBUG="); },
            "WINEDEBUG=+relay");
        command.insert(command.begin(), {"env", "WINEDEBUG=+relay"});
        const ProgramRun run = runProgram(command, {.workingDirectory = directory.path()});
        ASSERT_EQ(run.status, 0);

        std::size_t reads = 0;
        for (const TracedCall& traced : parseTrace(run.errors, call)) {
            SCOPED_TRACE(traced.name + "(" + traced.arguments + ")");
            ASSERT_EQ(traced.name, "_read") << "the table file is only ever read";
            ++reads;
            EXPECT_NE(traced.arguments.find(",00000020"), std::string::npos);  // 32 bytes
        }
        EXPECT_EQ(reads, c.reads);

        // The runtime opens the table for the access it was asked: reading
        // only (GENERIC_READ), never writing as well (c0000000).
        const std::vector<TracedCall> opens = parseTrace(run.errors, tableOpen);
        ASSERT_EQ(opens.size(), 1U);
        EXPECT_EQ(opens[0].arguments, "80000000");
    }
}

// Windows opens each name by the wide name that the system gave the
// program, a surrogate without its pair included, and shows it in UTF-8,
// with U+FFFD for such a surrogate: the relay trace shows the name that
// CreateFileW is given. The wide arguments come through the launcher, as no
// command line from another system can carry a lone surrogate; and Wine
// cannot keep a file of such a name, so that one is missing.
TEST(Faults, OpensEachNameByTheWideNameTheSystemGave)
{
    const Target& target = targetUnderTest();
    if (!target.isWindows()) {
        GTEST_SKIP() << "does not apply: only a Windows program gets its arguments in UTF-16";
    }
    ASSERT_FALSE(target.wideLauncher.empty()) << "no --kelvor-wide-launcher for the Windows build";
    const ScratchDirectory directory;
    struct Case {
        const char* what;
        std::string units;    // as the launcher takes them
        std::string shown;    // UTF-8
        std::string traced;   // as the relay writes the wide name
        bool exists;
    } const cases[] = {
        {"Cyrillic", "04140430043D0456002E004400420046", "\xD0\x94\xD0\xB0\xD0\xBD\xD1\x96.DBF",
         R"(\0414\0430\043d\0456.DBF)", true},
        {"a surrogate pair", "D83DDCC1002E004400420046", "\xF0\x9F\x93\x81.DBF", R"(\d83d\dcc1.DBF)", true},
        {"a high surrogate alone", "0041D800002E004400420046", "A\xEF\xBF\xBD.DBF", R"(A\d800.DBF)", false},
        {"a low surrogate alone", "DC000041002E004400420046", "\xEF\xBF\xBD" "A.DBF", R"(\dc00A.DBF)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.exists) {
            directory.write(c.shown, peopleStructure().bytes());
        }
        std::vector<std::string> command = target.command(target.wideLauncher, {target.program, c.units});
        std::replace_if(
            command.begin(), command.end(), [](const std::string& word) { return word.starts_with("WINEDEBUG="); },
            "WINEDEBUG=+relay");
        command.insert(command.begin(), {"env", "WINEDEBUG=+relay"});
        const ProgramRun run = runProgram(command, {.workingDirectory = directory.path()});
        if (c.exists) {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(run.output.starts_with("Structure for database : " + c.shown + "\r\n")) << hexDump(run.output);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "Kelvor v3.03 QVL Error Opening " + c.shown + "!\r\n") << hexDump(run.output);
        }
        const std::regex tableOpen(R"re(Call (?:KERNEL32|kernelbase)\.(CreateFileW)\([0-9a-f]+ L"([^"]*)",80000000,)re");
        std::vector<std::string> opened;
        for (const TracedCall& traced : parseTrace(run.errors, tableOpen)) {
            if (traced.arguments.ends_with(".DBF")) {
                opened.push_back(traced.arguments);
            }
        }
        EXPECT_EQ(opened, std::vector<std::string>{c.traced});
    }
}

}  // namespace
}  // namespace kelvor::test
