#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/program.hpp"
#include "support/table_bytes.hpp"

namespace kelvor::testing {
namespace {

const std::string banner =
    "Kelvor v3.1 Quarvel for DOS\n"
    "Lists the structure of a DBF table: records, date of update, fields.\n" +
    std::string(50, '\xC4') + "\n\nSyntax: KELVOR <database> <switch>\n";

std::string goldenListing()
{
    return readWholeFile(std::string(KELVOR_SOURCE_DIR) + "/tests/golden/PEOPLE.txt");
}

void expectRun(const ProgramRun& run, const std::string& output, int status)
{
    EXPECT_EQ(run.output, output) << "output:" << hexDump(run.output) << "\nexpected:" << hexDump(output);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, status);
}

TEST(EndToEnd, ListsTheWorkedExampleByteForByte)
{
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().repeat(' ', 53 * 3).raw("\x1A").bytes());
    expectRun(runProgram(kelvorCommand({"PEOPLE.DBF"}), {.workingDirectory = directory.path()}), goldenListing(), 0);
}

TEST(EndToEnd, ListsTheBundledSample)
{
    expectRun(runProgram(kelvorCommand({"PEOPLE.DBF"}),
                         {.workingDirectory = std::string(KELVOR_SOURCE_DIR) + "/examples"}),
              goldenListing(), 0);
}

TEST(EndToEnd, CommandLinesAndFilesThatGetAMessage)
{
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().bytes());
    directory.write("EMPTY.DBF", {});
    directory.write("SHORT.DBF", std::vector<std::uint8_t>(31, 0x03));
    ::mkdir((directory.path() + "/TABLES.DBF").c_str(), 0755);

    const std::string readError = "Kelvor v3.03 QVL Read Error!\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    } const cases[] = {
        {{}, banner},
        {{"PEOPLE.DBF", "/S"}, banner},
        {{"PEOPLE.DBF", ""}, banner},
        {{"MISSING.DBF"}, "Kelvor v3.03 QVL Error Opening MISSING.DBF!\n"},
        {{"PEOPLE"}, "Kelvor v3.03 QVL Error Opening PEOPLE!\n"},
        {{"people.dbf"}, "Kelvor v3.03 QVL Error Opening people.dbf!\n"},
        {{"./sub/../PEOPLE.DBF"}, "Kelvor v3.03 QVL Error Opening ./sub/../PEOPLE.DBF!\n"},
        {{""}, "Kelvor v3.03 QVL Error Opening !\n"},
        {{"TABLES.DBF"}, "Kelvor v3.03 QVL Error Opening TABLES.DBF!\n"},
        {{"EMPTY.DBF"}, readError},
        {{"SHORT.DBF"}, readError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
        expectRun(runProgram(kelvorCommand(c.arguments), {.workingDirectory = directory.path()}), c.output, 1);
    }
}

TEST(EndToEnd, ListsAnyFileThatHoldsAWholeHeader)
{
    const ScratchDirectory directory;
    const std::string head = "Number of data records : 0\n"
                             "Date of last update    : 00/00/ 0\n"
                             "Field  Field Name  Type       Width    Dec\n";
    const std::string total = "** Total **                   00000\n";
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string fieldLines;
    } const cases[] = {
        {"HEADER ONLY.DBF", std::vector<std::uint8_t>(32, 0), ""},
        {"100% %s %n.DBF", TableBytes().header(0, 0, 0, 0, 0).field("A", 'C', 1).raw("\x0D\x0A").bytes(),
         "    1  A           Character      1\n"},
        {"partial.dbf", TableBytes().header(0, 0, 0, 0, 0).field("B", 'L', 1).raw("TAIL").bytes(),
         "    1  B           Logical        1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.write(c.name, c.bytes);
        expectRun(runProgram(kelvorCommand({path})), "Structure for database : " + path + "\n" + head +
                                                          c.fieldLines + total,
                  0);
    }
}

TEST(EndToEnd, ReadsATableThatArrivesInPiecesThroughAPipe)
{
    const ScratchDirectory directory;
    const std::string fifo = directory.path() + "/PIPE.DBF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Up to the end of the block that ends the walk, which is all the
    // program reads: a byte more would meet a closed pipe.
    const std::vector<std::uint8_t> table = peopleStructure().repeat(' ', 31).bytes();

    // Seven bytes at a time: a pipe hands each read only what has arrived.
    std::thread writer([&] {
        // Should the program stop reading early, the test fails on its
        // output rather than dying of SIGPIPE here.
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
        const int descriptor = ::open(fifo.c_str(), O_WRONLY);
        for (std::size_t at = 0; descriptor >= 0 && at < table.size(); at += 7) {
            const std::size_t count = std::min<std::size_t>(7, table.size() - at);
            if (::write(descriptor, table.data() + at, count) != static_cast<ssize_t>(count)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(descriptor);
    });
    const ProgramRun run = runProgram(kelvorCommand({"PIPE.DBF"}), {.workingDirectory = directory.path()});
    writer.join();
    std::string expected = goldenListing();
    expected.replace(expected.find("PEOPLE.DBF"), 10, "PIPE.DBF");
    expectRun(run, expected, 0);
}

TEST(EndToEnd, AFullDiskIsReportedOnStandardError)
{
    const ScratchDirectory directory;
    const std::string path = directory.write("PEOPLE.DBF", peopleStructure().bytes());
    const std::string writeError = "Kelvor v3.03 QVL Write Error!\n";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{path}, {}, {directory.path() + "/MISSING.DBF"}}) {
        SCOPED_TRACE(arguments.size());
        const ProgramRun run = runProgram(kelvorCommand(arguments), {.outputPath = "/dev/full"});
        EXPECT_EQ(run.errors, writeError);
        EXPECT_EQ(run.status, 1);
    }
}

TEST(EndToEnd, AReaderThatLeavesEarlyEndsItQuietly)
{
    const ScratchDirectory directory;
    const std::string path = directory.write("PEOPLE.DBF", peopleStructure().bytes());
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    const ProgramRun run = runProgram(kelvorCommand({path}), {.outputPath = "/dev/fd/" + std::to_string(pipeEnds[1])});
    ::close(pipeEnds[1]);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace kelvor::testing
