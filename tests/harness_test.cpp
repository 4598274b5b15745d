// The harness that runs every build's program: its limits and its reading
// of the build it is given.

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program.hpp"

namespace kelvor::test {
namespace {

// A program whose output runs away ends at the limit, by SIGXFSZ, having
// written no more than the limit to any file: standard output, standard
// error or another.
TEST(Harness, ARunawayProgramEndsAtTheLimitOfWhatItMayWrite)
{
    const ScratchDirectory directory;
    struct Case {
        const char* what;
        std::string script;
    } const cases[] = {
        {"standard output", "exec cat /dev/zero"},
        {"standard error", "exec cat /dev/zero >&2"},
        {"a file of its own", "exec cat /dev/zero >runaway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run =
            runProgram({"sh", "-c", c.script}, {.workingDirectory = directory.path(), .secondsAllowed = 60});
        EXPECT_EQ(run.signal, SIGXFSZ);
        EXPECT_LE(run.output.size() + run.errors.size(), outputLimitBytes);
    }
    EXPECT_EQ(std::filesystem::file_size(directory.path() + "/runaway"), outputLimitBytes);
}

TEST(Harness, StartsAProgramFromPathInItsFolderWithItsStreams)
{
    const ScratchDirectory directory;
    const ProgramRun run = runProgram({"sh", "-c", "pwd; echo said >&2; cat; exit 3"},
                                      {.workingDirectory = directory.path()});
    EXPECT_EQ(run.output, std::filesystem::canonical(directory.path()).string() + "\n");
    EXPECT_EQ(run.errors, "said\n");
    EXPECT_EQ(run.status, 3);
    // Standard input is /dev/null unless it is closed. Closed, it is no file
    // of the harness's, though a library preloaded into the shell (faketime's,
    // say) may have opened one of its own there.
    const std::vector<std::string> input{"sh", "-c", "readlink /proc/self/fd/0 || echo closed"};
    EXPECT_EQ(runProgram(input).output, "/dev/null\n");
    EXPECT_NE(runProgram(input, {.inputClosed = true}).output, "/dev/null\n");
    EXPECT_THROW(static_cast<void>(runProgram({"no-such-program-of-kelvor"})), std::runtime_error);
}

// Wine's failure to start a process is run once more; a second one, or any
// other failure, is the run's.
TEST(Harness, RunsOnceMoreWhatWineCouldNotStart)
{
    const ScratchDirectory directory;
    const std::string refusal = "echo \"0024:err:ntdll: failed to map the shared user data: c0000018\" >&2; exit 1";
    struct Case {
        const char* what;
        std::string script;
        std::string output;
        int status;
        const char* runs;
    } const cases[] = {
        {"refused once", "echo run >>runs; [ -e refused ] && { echo listed; exit 0; }; : >refused; " + refusal,
         "listed\n", 0, "run\nrun\n"},
        {"refused twice", "echo run >>runs; " + refusal, "", 1, "run\nrun\n"},
        {"another failure", "echo run >>runs; echo \"Error Opening\" >&2; exit 1", "", 1, "run\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(directory.path() + "/runs");
        std::filesystem::remove(directory.path() + "/refused");
        const ProgramRun run = runProgram({"sh", "-c", c.script}, {.workingDirectory = directory.path()});
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.status, c.status);
        const ProgramRun runs = runProgram({"cat", "runs"}, {.workingDirectory = directory.path()});
        EXPECT_EQ(runs.output, c.runs);
    }
}

TEST(Harness, TakesTheBuildsKindAndRefusesAnyOtherArgument)
{
    std::string kind = "--kelvor-kind=dos";
    std::vector<char*> arguments{kind.data(), kind.data()};
    EXPECT_TRUE(takeTargetArguments(2, arguments.data()));
    for (std::string other : {"--kelvor-kind=beos", "--kelvor-kind=", "--kind=dos", "dos"}) {
        SCOPED_TRACE(other);
        arguments[1] = other.data();
        EXPECT_FALSE(takeTargetArguments(2, arguments.data()));
    }
}

}  // namespace
}  // namespace kelvor::test
