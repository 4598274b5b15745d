/*
 * Runs the whole program against a FakeSystem, which serves the table's bytes, fails where a case
 * tells it to, and records paths, reads, closes and both outputs. Each test builds a table, passes
 * it through runOn and then inspects the exit status and what the fake recorded. The expected
 * texts are put together from the constants below, which match the table that twoFieldTable
 * builds.
 */
#include <array>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run.hpp"
#include "support/fake_system.hpp"
#include "support/messages.hpp"
#include "table_bytes.hpp"

namespace kelvor {
namespace {

using test::banner;
using test::FakeSystem;
using tools::TableBytes;

// The date and the count repeat the 99, 12, 31 and 2 that twoFieldTable puts in its header.
const std::string head =
    "Structure for database : T.DBF\n"
    "Number of data records : 2\n"
    "Date of last update    : 12/31/99\n"
    "Field  Field Name  Type       Width    Dec\n";
const std::string firstLine = "    1  ID          Numeric        5      0\n";
const std::string secondLine = "    2  TEXT        Character     10\n";
// 16 is the record length given in the header of twoFieldTable; it has to change along with it.
const std::string total = "** Total **                   00016\n";

std::vector<std::uint8_t> twoFieldTable()
{
    return TableBytes().header(99, 12, 31, 2, 16).field("ID", 'N', 5).field("TEXT", 'C', 10).terminator().bytes();
}

// The run on the real services, which the fake's system calls serve.
ExitStatus runOn(FakeSystem& system, const std::vector<const char*>& arguments)
{
    // The buffers are declared before the streams that use them, so they are destroyed after them.
    std::array<char, 4096> outputBuffer;
    std::array<char, 64> errorBuffer;
    OutputStream output{system, standardOutput, outputBuffer};
    OutputStream errors{system, standardError, errorBuffer};
    return run(arguments, system, output, errors);
}

// The defaults inject nothing, so a case names just the failures it wants.
struct Injected {
    bool openFails = false;
    // Counts reads from 1: in twoFieldTable, 1 is the header, 2 the ID field and 3 the TEXT field.
    std::optional<int> failingRead;
    bool closeFails = false;
    // How many bytes standard output accepts before writing fails; the default sets no practical
    // limit.
    std::size_t outputCapacity = std::numeric_limits<std::size_t>::max();
};

struct Case {
    const char* what;
    std::vector<const char*> arguments;
    std::vector<std::uint8_t> file;
    Injected injected;
    std::string output;
    std::string errors;
    ExitStatus status;
    // Whether an open is attempted, not whether it succeeds: the cases with openFails have true
    // here and no close.
    bool opened;
    int closes;
};

// The numbers a parent process reads: on Windows the exit code is the whole
// int, so a failed close must be 255 there as well, not -1.
TEST(Run, ExitStatusesAreTheNumbersAParentReads)
{
    EXPECT_EQ(static_cast<int>(ExitStatus::success), 0);
    EXPECT_EQ(static_cast<int>(ExitStatus::failure), 1);
    EXPECT_EQ(static_cast<int>(ExitStatus::closeFailed), 255);
}

TEST(Run, StatusesMessagesAndTheFileItTouches)
{
    // The one message expected on standard error. The banner and the open and read errors go to
    // standard output.
    const std::string writeError = "Kelvor v3.03 QVL Write Error!\n";
    // A failed header read is an error, but a failed descriptor read just ends the rows: the total
    // follows and the status is success. The capacity of 58 cuts the head after its second line,
    // as 31 + 27 = 58. When both writing and closing fail, the status is failure, not closeFailed.
    const Case cases[] = {
        {"listing", {"T.DBF"}, twoFieldTable(), {}, head + firstLine + secondLine + total, "", ExitStatus::success,
         true, 1},
        {"no argument", {}, twoFieldTable(), {}, banner, "", ExitStatus::failure, false, 0},
        {"path and switch", {"T.DBF", "/S"}, twoFieldTable(), {}, banner, "", ExitStatus::failure, false, 0},
        {"open fails", {"T.DBF"}, {}, {.openFails = true}, "Kelvor v3.03 QVL Error Opening T.DBF!\n", "",
         ExitStatus::failure, true, 0},
        {"empty path", {""}, {}, {.openFails = true}, "Kelvor v3.03 QVL Error Opening !\n", "", ExitStatus::failure,
         true, 0},
        {"path with %", {"%s%n%d.DBF"}, {}, {.openFails = true}, "Kelvor v3.03 QVL Error Opening %s%n%d.DBF!\n", "",
         ExitStatus::failure, true, 0},
        // The process end closes the file after a failed header read.
        {"header read fails", {"T.DBF"}, twoFieldTable(), {.failingRead = 1}, "Kelvor v3.03 QVL Read Error!\n", "",
         ExitStatus::failure, true, 0},
        {"file of 31 bytes", {"T.DBF"}, std::vector<std::uint8_t>(31, 0), {}, "Kelvor v3.03 QVL Read Error!\n", "",
         ExitStatus::failure, true, 0},
        {"descriptor read fails mid-walk", {"T.DBF"}, twoFieldTable(), {.failingRead = 3}, head + firstLine + total,
         "", ExitStatus::success, true, 1},
        {"close fails after a full listing", {"T.DBF"}, twoFieldTable(), {.closeFails = true},
         head + firstLine + secondLine + total, "", ExitStatus::closeFailed, true, 1},
        {"write fails mid-listing", {"T.DBF"}, twoFieldTable(), {.outputCapacity = 58}, head.substr(0, 58), writeError,
         ExitStatus::failure, true, 1},
        {"write fails and close fails", {"T.DBF"}, twoFieldTable(), {.closeFails = true, .outputCapacity = 0}, "",
         writeError, ExitStatus::failure, true, 1},
        {"write of the banner fails", {}, {}, {.outputCapacity = 100}, banner.substr(0, 100), writeError,
         ExitStatus::failure, false, 0},
        {"write of the open error fails", {"T.DBF"}, {}, {.openFails = true, .outputCapacity = 10}, "Kelvor v3.",
         writeError, ExitStatus::failure, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own fake, so recorded paths, closes and output start empty.
        FakeSystem system(c.file);
        system.openFails = c.injected.openFails;
        system.failingRead = c.injected.failingRead;
        system.closeFails = c.injected.closeFails;
        system.outputCapacity = c.injected.outputCapacity;

        EXPECT_EQ(runOn(system, c.arguments), c.status);
        EXPECT_EQ(system.output, c.output);
        EXPECT_EQ(system.errors, c.errors);
        // The path reaches the open exactly as typed.
        EXPECT_EQ(system.openedPaths,
                  c.opened ? std::vector<std::string>{c.arguments.at(0)} : std::vector<std::string>{});
        EXPECT_EQ(system.closeCount, c.closes);
    }
}

// The 31 blanks fill up the terminator's block, and two records of 16 bytes and a last byte follow
// it.
TEST(Run, ReadsOneBlockPerRecordAndNothingPastTheTerminator)
{
    FakeSystem system(TableBytes(twoFieldTable()).repeat(' ', 31 + 2 * 16).raw("\x1A").bytes());
    EXPECT_EQ(runOn(system, {"T.DBF"}), ExitStatus::success);
    // Four requests: the header, the two fields and the block that starts with the terminator. A
    // position of 128 shows that the records were left unread.
    EXPECT_EQ(system.readRequests, std::vector<std::size_t>(4, 32));
    EXPECT_EQ(system.position, 4U * 32U);
}

// An ordinal kept in 16 bits would wrap to 0 at the 65536th field. The table has no terminator, so
// the end of the file ends the rows, still with success and a total.
TEST(Run, CountsOrdinalsOnPast65535)
{
    TableBytes table;
    table.header(1, 1, 1, 0, 1);
    for (int i = 0; i < 65537; ++i) {
        table.field("F", 'C', 1);
    }
    FakeSystem system(table.bytes());
    EXPECT_EQ(runOn(system, {"T.DBF"}), ExitStatus::success);
    const std::string tail = " 65536  F           Character      1\n"
                             " 65537  F           Character      1\n"
                             "** Total **                   00001\n";
    // The sizes are unsigned, so without this stop a shorter output would make the subtraction
    // below wrap round.
    ASSERT_GE(system.output.size(), tail.size());
    EXPECT_EQ(system.output.substr(system.output.size() - tail.size()), tail);
}

}  // namespace
}  // namespace kelvor
