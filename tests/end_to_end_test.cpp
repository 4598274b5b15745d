// The built program, whichever build KELVOR_COMMAND names, on tables written
// here: exact output bytes, an empty error stream and the exit status.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/messages.hpp"
#include "support/program.hpp"
#include "table_bytes.hpp"

namespace kelvor::test {
namespace {

using tools::peopleStructure;
using tools::TableBytes;

std::string goldenListing()
{
    return readWholeFile(std::string(KELVOR_SOURCE_DIR) + "/tests/golden/PEOPLE.txt");
}

ProgramRun runKelvor(const std::vector<std::string>& arguments, ProgramOptions options = {})
{
    options.laggingReader = options.laggingReader || targetUnderTest().laggingReader;
    return runProgram(targetUnderTest().command(arguments), options);
}

// `output` is what a Linux build writes; other builds write it their way.
void expectRun(const ProgramRun& run, const std::string& output, int status)
{
    const std::string expected = targetUnderTest().written(output);
    // A runaway is told by its size, not by a message of many megabytes.
    ASSERT_LE(run.output.size(), expected.size() + 65536)
        << "a runaway: " << run.output.size() << " bytes of output"
        << (run.signal ? ", ended by signal " + std::to_string(*run.signal) : std::string());
    EXPECT_EQ(run.output, expected) << "output:" << hexDump(run.output) << "\nexpected:" << hexDump(expected);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, status);
}

TEST(EndToEnd, ListsTheWorkedExampleByteForByte)
{
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().repeat(' ', 53 * 3).raw("\x1A").bytes());
    expectRun(runKelvor({"PEOPLE.DBF"}, {.workingDirectory = directory.path()}), goldenListing(), 0);
}

TEST(EndToEnd, ListsTheBundledSample)
{
    expectRun(runKelvor({"PEOPLE.DBF"}, {.workingDirectory = std::string(KELVOR_SOURCE_DIR) + "/examples"}),
              goldenListing(), 0);
}

// With standard input closed, the table gets the lowest free descriptor, 0
// on POSIX, and 0 is a descriptor like any other.
TEST(EndToEnd, ListsATableOpenedWhileStandardInputIsClosed)
{
    if (targetUnderTest().isDos()) {
        GTEST_SKIP() << "does not apply: DOS gives every program its standard handles, open";
    }
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().bytes());
    expectRun(runKelvor({"PEOPLE.DBF"}, {.workingDirectory = directory.path(), .inputClosed = true}),
              goldenListing(), 0);
}

// Names in any script: the path reaches the system as typed and is shown in
// UTF-8, the encoding in which it was typed here.
TEST(EndToEnd, OpensAndShowsNamesOutsideAnyOneCodePage)
{
    if (targetUnderTest().isDos()) {
        GTEST_SKIP() << "does not apply: a DOS name is bytes of one code page (DosCommandTailsAndNames has one)";
    }
    const ScratchDirectory directory;
    std::string longName;
    for (int i = 0; i < 15; ++i) {
        longName += "\xD0\x94\xD0\xB0\xD0\xBD\xD1\x96";
    }
    longName += ".DBF";
    const std::string names[] = {"\xD0\x94\xD0\xB0\xD0\xBD\xD1\x96.DBF", "\xE8\xA1\xA8\xE6\xA0\xBC.DBF",
                                 "Donn\xC3\xA9" "es.DBF", longName};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        directory.write(name, peopleStructure().bytes());
        std::string listing = goldenListing();
        listing.replace(listing.find("PEOPLE.DBF"), 10, name);
        expectRun(runKelvor({name}, {.workingDirectory = directory.path()}), listing, 0);
    }
    const std::string missing = "\xD0\x9D\xD0\xB5\xD0\xBC\xD0\xB0.DBF";
    for (const std::string& name : {missing, "X" + longName}) {
        expectRun(runKelvor({name}, {.workingDirectory = directory.path()}),
                  "Kelvor v3.03 QVL Error Opening " + name + "!\n", 1);
    }
    // Many arguments, each converted on its own: the banner.
    expectRun(runKelvor(std::vector<std::string>(40, "\xE8\xA1\xA8" + longName),
                        {.workingDirectory = directory.path()}),
              banner, 1);
}

TEST(EndToEnd, CommandLinesAndFilesThatGetAMessage)
{
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().bytes());
    directory.write("EMPTY.DBF", {});
    directory.write("SHORT.DBF", std::vector<std::uint8_t>(31, 0x1A));
    ::mkdir((directory.path() + "/TABLES.DBF").c_str(), 0755);

    const std::string readError = "Kelvor v3.03 QVL Read Error!\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    } const cases[] = {
        {{}, banner},
        {{"PEOPLE.DBF", "/S"}, banner},
        {{"PEOPLE.DBF", ""}, banner},
        // No option exists: these are paths like any other.
        {{"--help"}, "Kelvor v3.03 QVL Error Opening --help!\n"},
        {{"--", "PEOPLE.DBF"}, banner},
        {{"MISSING.DBF"}, "Kelvor v3.03 QVL Error Opening MISSING.DBF!\n"},
        {{"PEOPLE"}, "Kelvor v3.03 QVL Error Opening PEOPLE!\n"},
        {{"*.DBF"}, "Kelvor v3.03 QVL Error Opening *.DBF!\n"},
        {{""}, "Kelvor v3.03 QVL Error Opening !\n"},
        {{"TABLES.DBF"}, "Kelvor v3.03 QVL Error Opening TABLES.DBF!\n"},
        {{"EMPTY.DBF"}, readError},
        {{"SHORT.DBF"}, readError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
        expectRun(runKelvor(c.arguments, {.workingDirectory = directory.path()}), c.output, 1);
    }
}

TEST(EndToEnd, APathIsShownAsTypedWhetherOrNotTheSystemFindsIt)
{
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().bytes());
    // Windows and DOS find a file whatever the case of its name and take
    // ".." before looking at the directory before it; Linux does neither,
    // and nor does the WASI program's runner, which opens each name as the
    // system does.
    const Target& target = targetUnderTest();
    const bool anyCase = target.isWindows() || target.isDos();
    const struct {
        std::string path;
        bool found;
    } cases[] = {{"people.dbf", anyCase}, {"./sub/../PEOPLE.DBF", anyCase}};
    for (const auto& [path, found] : cases) {
        SCOPED_TRACE(path);
        std::string listing = goldenListing();
        listing.replace(listing.find("PEOPLE.DBF"), 10, path);
        expectRun(runKelvor({path}, {.workingDirectory = directory.path()}),
                  found ? listing : "Kelvor v3.03 QVL Error Opening " + path + "!\n", found ? 0 : 1);
    }
}

// What the DOS program does itself: it splits its command tail, exactly as
// DOS gave it, and checks its memory; DOS finds names and takes paths.
TEST(EndToEnd, DosCommandTailsNamesAndMemory)
{
    const Target& target = targetUnderTest();
    if (!target.isDos()) {
        GTEST_SKIP() << "does not apply: only a DOS program splits a command tail of its own";
    }
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().bytes());
    ::mkdir((directory.path() + "/SUB").c_str(), 0755);
    directory.write("SUB/PEOPLE.DBF", peopleStructure().bytes());
    directory.write("\xE5.DBF", peopleStructure().bytes());
    const auto listing = [](const std::string& path) {
        std::string text = goldenListing();
        return text.replace(text.find("PEOPLE.DBF"), 10, path);
    };
    const std::string longPath = std::string(121, 'X') + ".DBF";
    struct Case {
        std::string tail;
        std::string output;
        int status;
        // More of dosbox-run's options: the tail's length byte, ESP's upper half.
        std::vector<std::string> options;
    } const cases[] = {
        {" \"PEOPLE.DBF\"", listing("PEOPLE.DBF"), 0},
        {" \"PEO\"PLE.DBF", listing("PEOPLE.DBF"), 0},
        {"\tPEOPLE.DBF\t", listing("PEOPLE.DBF"), 0},
        {" PEOPLE.DBF\t/S", banner, 1},
        {" PEOPLE.DBF \"\"", banner, 1},
        {" \"\"", "Kelvor v3.03 QVL Error Opening !\n", 1},
        {" \"NO SUCH.DBF\"", "Kelvor v3.03 QVL Error Opening NO SUCH.DBF!\n", 1},
        {" PEOPLE.DB?", "Kelvor v3.03 QVL Error Opening PEOPLE.DB?!\n", 1},
        {" 100%.DBF", "Kelvor v3.03 QVL Error Opening 100%.DBF!\n", 1},
        {" SUB\\PEOPLE.DBF", listing("SUB\\PEOPLE.DBF"), 0},
        {" C:\\SUB\\..\\PEOPLE.DBF", listing("C:\\SUB\\..\\PEOPLE.DBF"), 0},
        {" \xE5.DBF", listing("\xE5.DBF"), 0},
        // The longest tail DOS passes: 126 bytes, all of them the path.
        {" " + longPath, "Kelvor v3.03 QVL Error Opening " + longPath + "!\n", 1},
        // The tail ends at its length or at the first 0x0D within it; a
        // length byte beyond the tail's 127 bytes of room counts as 127.
        {" PEOPLE.DBF\r JUNK", listing("PEOPLE.DBF"), 0},
        {" PEOPLE.DBF", listing("PEOPLE.DBF"), 0, {"--length", "126"}},
        {" PEOPLE.DBF\r\n", listing("PEOPLE.DBF"), 0, {"--length", "255"}},
        {std::string(127, 'Y'), "Kelvor v3.03 QVL Error Opening " + std::string(127, 'Y') + "!\n", 1,
         {"--length", "255"}},
        {" PEOPLE", "Kelvor v3.03 QVL Error Opening PEO!\n", 1, {"--length", "4"}},
        // A parent may leave ESP's upper half set: the program's stack is its own.
        {" PEOPLE.DBF", listing("PEOPLE.DBF"), 0, {"--esp-high", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        std::vector<std::string> command = target.runner;
        command.insert(command.end(), {"--tail", c.tail});
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(target.program);
        expectRun(runProgram(command, {.workingDirectory = directory.path()}), c.output, c.status);
    }

    // Too little memory for the program and its stack: refused before it
    // begins, on standard error, with status 255 (dos.ABlockOfExactlyTheMemoryNeeded
    // tries the boundary).
    std::vector<std::string> command = target.runner;
    command.insert(command.end(), {"--memory", "700", target.program, "PEOPLE.DBF"});
    const ProgramRun run = runProgram(command, {.workingDirectory = directory.path()});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "Kelvor: not enough memory.\r\n");
    EXPECT_EQ(run.status, 255);
}

TEST(EndToEnd, ListsAnyFileThatHoldsAWholeHeader)
{
    const ScratchDirectory directory;
    const std::string zeroHead = "Number of data records : 0\n"
                                 "Date of last update    : 00/00/ 0\n"
                                 "Field  Field Name  Type       Width    Dec\n";
    const std::string zeroTotal = "** Total **                   00000\n";
    // The full path, holding blanks or a '%' where the name does; on DOS,
    // whose names are 8.3 and hold no blank, the second name, typed alone.
    struct Case {
        std::string name;
        std::string dosName;
        std::vector<std::uint8_t> bytes;
        std::string listing;  // after the path line
    } const cases[] = {
        {"HEADER ONLY.DBF", "HEADER.DBF", std::vector<std::uint8_t>(32, 0), zeroHead + zeroTotal},
        {"100% %s %n.DBF", "100%S%N.DBF", TableBytes().header(0, 0, 0, 0, 0).field("A", 'C', 1).raw("\x0D\x0A").bytes(),
         zeroHead + "    1  A           Character      1\n" + zeroTotal},
        {"partial.dbf", "partial.dbf", TableBytes().header(0, 0, 0, 0, 0).field("B", 'L', 1).raw("TAIL").bytes(),
         zeroHead + "    1  B           Logical        1\n" + zeroTotal},
        // Bytes that a text-mode read would take for a line end or the end
        // of the file, in the count, the date, the record length, a name and
        // the width bytes: all of them data.
        {"CONTROL.DBF", "CONTROL.DBF",
         TableBytes()
             .header(0x1A, 0x0D, 0x0A, 0x000A0D1A, 0x0A0D)
             .field("A\x1A\x0D\x0A" "B", 'C', 0x0A, 0x0D)
             .field("\x0A", 'N', 0x1A, 0x0D)
             .field("X\x0D\x0A", 'D', 0x0D, 0x0A)
             .terminator()
             .bytes(),
         "Number of data records : 658714\n"
         "Date of last update    : 13/10/26\n"
         "Field  Field Name  Type       Width    Dec\n"
         "    1  A\x1A\x0D\x0A" "B       Character   3338\n"
         "    2  \x0A           Numeric       26     13\n"
         "    3  X\x0D\x0A         Date        2573\n"
         "** Total **                   02573\n"},
        {"COUNT26.DBF", "COUNT26.DBF", TableBytes().header(124, 1, 2, 26, 1).field("N", 'C', 1).terminator().bytes(),
         "Number of data records : 26\n"
         "Date of last update    : 01/02/124\n"
         "Field  Field Name  Type       Width    Dec\n"
         "    1  N           Character      1\n"
         "** Total **                   00001\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool dos = targetUnderTest().isDos();
        const std::string path = directory.write(dos ? c.dosName : c.name, c.bytes);
        const std::string typed = dos ? c.dosName : path;
        expectRun(runKelvor({typed}, {.workingDirectory = directory.path()}),
                  "Structure for database : " + typed + "\n" + c.listing, 0);
    }
}

// A table of `fields` logical fields, WIDE.DBF, and its listing: for 4,000,
// about 144 KB, more than two output buffers' worth and a pipe's twice over;
// for 9,999, the most whose numbers keep their column, about 360 KB, a
// pipe's five times.
std::pair<std::vector<std::uint8_t>, std::string> wideTable(int fields = 4000)
{
    TableBytes table;
    const int recordLength = fields + 1;
    table.header(99, 12, 31, 7, static_cast<std::uint16_t>(recordLength));
    std::string listing = "Structure for database : WIDE.DBF\n"
                          "Number of data records : 7\n"
                          "Date of last update    : 12/31/99\n"
                          "Field  Field Name  Type       Width    Dec\n";
    // Appended piece by piece: GCC 12 warns of an overlap (-Wrestrict) that
    // is not there in a literal added to a string.
    for (int i = 1; i <= fields; ++i) {
        const std::string ordinal = std::to_string(i);
        std::string name = "F";
        name += ordinal;
        table.field(name, 'L', 1);
        listing.append(5 - ordinal.size(), ' ').append(ordinal).append("  ").append(name);
        listing.append(12 - name.size(), ' ').append("Logical        1\n");
    }
    const std::string total = std::to_string(recordLength);
    listing.append("** Total **                   ").append(5 - total.size(), '0').append(total).append("\n");
    return {table.terminator().bytes(), listing};
}

TEST(EndToEnd, AListingLargerThanTheOutputBufferArrivesWhole)
{
    const ScratchDirectory directory;
    const auto [table, listing] = wideTable();
    directory.write("WIDE.DBF", table);
    expectRun(runKelvor({"WIDE.DBF"}, {.workingDirectory = directory.path()}), listing, 0);
}

// A reader that lags behind, as `kelvor T.DBF | less` does, gets the whole
// listing: a write to a full pipe waits for it, whatever the runner (node's
// WASI included) does to the descriptor.
TEST(EndToEnd, AReaderThatLagsBehindGetsTheWholeListing)
{
    const ScratchDirectory directory;
    // DOSBox writes the program's output to its own file, not to the pipe.
    const auto [table, listing] = wideTable(targetUnderTest().isDos() ? 4000 : 9999);
    directory.write("WIDE.DBF", table);
    expectRun(runKelvor({"WIDE.DBF"}, {.workingDirectory = directory.path(), .laggingReader = true}), listing, 0);
}

// node makes a pipe on its standard output non-blocking when it writes
// there itself; the runner hands the program a descriptor of its own on
// that pipe, which waits for a reader that lags, whatever its parent left.
TEST(EndToEnd, TheRunnerWaitsOnAPipeItsParentMadeNonBlocking)
{
    if (!targetUnderTest().isWasi()) {
        GTEST_SKIP() << "does not apply: a program that writes to the descriptor its parent gave finds a full "
                        "non-blocking pipe a failed write, as the parent asked; only the WASI runner opens its own";
    }
    const ScratchDirectory directory;
    const auto [table, listing] = wideTable(9999);
    directory.write("WIDE.DBF", table);
    expectRun(runKelvor({"WIDE.DBF"}, {.workingDirectory = directory.path(), .laggingReader = true, .nonBlockingPipe = true}),
              listing, 0);
}

TEST(EndToEnd, APathLongerThanTheOutputBufferIsWrittenWhole)
{
    if (targetUnderTest().isWindows()) {
        GTEST_SKIP() << "does not apply: a Windows command line holds at most 32,767 characters";
    }
    if (targetUnderTest().isDos()) {
        GTEST_SKIP() << "does not apply: a DOS command tail holds at most 126 bytes";
    }
    const ScratchDirectory directory;
    const std::string longPath = "./" + std::string(70000, '/') + "MISSING.DBF";
    expectRun(runKelvor({longPath}, {.workingDirectory = directory.path()}),
              "Kelvor v3.03 QVL Error Opening " + longPath + "!\n", 1);
}

// Writes `bytes` into a FIFO seven bytes at a time, on a thread of its own,
// and lets that thread go when it is done, whatever the case did.
class FifoWriter {
public:
    FifoWriter(const std::string& fifo, const std::vector<std::uint8_t>& bytes)
        : fifo_{fifo}, thread_{[fifo, bytes] { writeInPieces(fifo, bytes); }}
    {
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    ~FifoWriter()
    {
        // Should the program never have opened the FIFO, the writer still
        // waits for a reader: this one lets it go.
        const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        thread_.join();
        ::close(reader);
    }

private:
    static void writeInPieces(const std::string& fifo, const std::vector<std::uint8_t>& bytes)
    {
        // Should the program stop reading early, the test fails on its
        // output rather than dying of SIGPIPE here.
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
        const int descriptor = ::open(fifo.c_str(), O_WRONLY);
        for (std::size_t at = 0; descriptor >= 0 && at < bytes.size(); at += 7) {
            const std::size_t count = std::min<std::size_t>(7, bytes.size() - at);
            if (::write(descriptor, bytes.data() + at, count) != static_cast<ssize_t>(count)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(descriptor);
    }

    std::string fifo_;
    std::thread thread_;
};

TEST(EndToEnd, ReadsATableThatArrivesInPiecesThroughAPipe)
{
    if (targetUnderTest().isWindows() || targetUnderTest().isDos()) {
        GTEST_SKIP() << "does not apply: a Unix FIFO is no file to a Windows or DOS program";
    }
    const ScratchDirectory directory;
    const std::string fifo = directory.path() + "/PIPE.DBF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Up to the end of the block that ends the walk, which is all the
    // program reads: a byte more would meet a closed pipe.
    const std::vector<std::uint8_t> table = peopleStructure().repeat(' ', 31).bytes();

    // Seven bytes at a time: a pipe hands each read only what has arrived.
    const FifoWriter writer(fifo, table);
    const ProgramRun run = runKelvor({"PIPE.DBF"}, {.workingDirectory = directory.path()});
    std::string expected = goldenListing();
    expected.replace(expected.find("PEOPLE.DBF"), 10, "PIPE.DBF");
    expectRun(run, expected, 0);
}

TEST(EndToEnd, AFullDiskIsReportedOnStandardError)
{
    if (targetUnderTest().isDos()) {
        GTEST_SKIP() << "does not apply: DOSBox has no /dev/full, and its own disk is no trustworthy full disk";
    }
    const ScratchDirectory directory;
    const std::string path = directory.write("PEOPLE.DBF", peopleStructure().bytes());
    const std::string writeError = targetUnderTest().written("Kelvor v3.03 QVL Write Error!\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{path}, {}, {directory.path() + "/MISSING.DBF"}}) {
        SCOPED_TRACE(arguments.size());
        const ProgramRun run = runKelvor(arguments, {.outputPath = "/dev/full"});
        EXPECT_EQ(run.errors, writeError);
        EXPECT_EQ(run.status, 1);
    }
}

TEST(EndToEnd, AReaderThatLeavesEarlyEndsItQuietly)
{
    if (targetUnderTest().isWindows() || targetUnderTest().isDos()) {
        GTEST_SKIP() << "does not apply: Windows and DOS have no SIGPIPE";
    }
    const ScratchDirectory directory;
    const std::string path = directory.write("PEOPLE.DBF", peopleStructure().bytes());
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    const ProgramRun run = runKelvor({path}, {.outputPath = "/dev/fd/" + std::to_string(pipeEnds[1])});
    ::close(pipeEnds[1]);
    // Under node too: its runner ends by the signal that node ignores.
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace kelvor::test
