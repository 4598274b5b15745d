// The DOS program's system calls (src/dos/operating_system.cpp) and its whole
// run, here on the host, over a model of int 21h: each call's registers and
// what DOS makes of them. DOSBox runs the real program end to end.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model.hpp"
#include "run.hpp"
#include "support/fake_system.hpp"
#include "system_calls.hpp"
#include "system_services.hpp"
#include "table_bytes.hpp"

namespace kelvor::dos::test {
namespace {

using tools::peopleStructure;

std::string asText(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::string withLineEnds(const std::string& text)
{
    std::string converted;
    for (const char byte : text) {
        converted += byte == '\n' ? "\r\n" : std::string(1, byte);
    }
    return converted;
}

TEST(DosSystemCalls, OpensForReadingOnlyReadsByTheCountDosGivesAndCloses)
{
    DosModel dos;
    dos.files["PEOPLE.DBF"] = {.bytes = std::string(40, 'p'), .readOnly = true};
    OperatingSystem system;

    const int table = system.open("PEOPLE.DBF");
    ASSERT_GE(table, 5);
    // AL = 0: reading only, the default sharing mode.
    EXPECT_EQ(dos.calls.back(), "3D00 0000 0000 PEOPLE.DBF");
    EXPECT_EQ(system.kind(table), FileKind::regular);

    std::array<std::uint8_t, 32> block{};
    EXPECT_EQ(system.read(table, block), 32);
    EXPECT_EQ(system.read(table, block), 8);
    EXPECT_EQ(system.read(table, block), 0);
    EXPECT_EQ(system.write(table, "x"), callFailed);
    EXPECT_EQ(dos.files["PEOPLE.DBF"].bytes, std::string(40, 'p'));
    EXPECT_EQ(system.close(table), 0);
    EXPECT_EQ(system.close(table), -1);
    EXPECT_EQ(system.read(table, block), callFailed);
    EXPECT_EQ(system.kind(table), FileKind::other);

    EXPECT_EQ(system.open("MISSING.DBF"), -1);
    const int nul = system.open("NUL");
    ASSERT_GE(nul, 0);
    EXPECT_EQ(system.kind(nul), FileKind::other);
    EXPECT_EQ(system.kind(standardOutput), FileKind::other);
}

// Standard output and standard error are text streams; a table's bytes,
// 0x1A among them, reach a file unchanged.
TEST(DosSystemCalls, StandardStreamsWriteLineEndsAs0D0AToAFile)
{
    DosModel dos;
    dos.redirect(standardOutput, "OUT.TXT");
    dos.redirect(standardError, "ERR.TXT");
    OperatingSystem system;
    EXPECT_EQ(system.write(standardOutput, "A\x1A\nB\n"), 5);
    EXPECT_EQ(system.write(standardError, "E\n"), 2);
    EXPECT_EQ(dos.files["OUT.TXT"].bytes, "A\x1A\r\nB\r\n");
    EXPECT_EQ(dos.files["ERR.TXT"].bytes, "E\r\n");
    // A file's handle is never put into raw mode: no IOCTL 4401h.
    for (const std::string& call : dos.calls) {
        EXPECT_NE(call.substr(0, 4), "4401") << call;
    }
}

// The whole run, from the open to the status, to the console and to files:
// a name byte 0x1A ends a cooked console's write, so it goes in raw mode
// alone, and the console is left as it was.
TEST(DosSystemCalls, ListsWholeToACookedConsoleToARawOneAndToAFile)
{
    const std::vector<std::uint8_t> bytes =
        tools::TableBytes().header(91, 7, 15, 1, 53).field("AB\x1A" "C", 'C', 20).field("\x1A", 0x1A, 1).terminator().bytes();
    const std::string table = asText(bytes);
    // The listing as the run writes it where no system translates anything.
    kelvor::test::FakeSystem fake{bytes};
    static_cast<void>(runProcess(std::array<const char*, 1>{"T.DBF"}, fake));
    const std::string listing = fake.output;
    ASSERT_NE(listing.find("AB\x1A" "C"), std::string::npos);
    for (const char* where : {"cooked console", "raw console", "file"}) {
        SCOPED_TRACE(where);
        DosModel dos;
        dos.files["T.DBF"] = {.bytes = table, .readOnly = true};
        dos.consoleRaw = std::string(where) == "raw console";
        if (std::string(where) == "file") {
            dos.redirect(standardOutput, "OUT.TXT");
        }
        OperatingSystem system;
        const std::array<const char*, 1> arguments{"T.DBF"};
        EXPECT_EQ(runProcess(arguments, system), 0);
        EXPECT_EQ(std::string(where) == "file" ? dos.files["OUT.TXT"].bytes : dos.console, withLineEnds(listing));
        EXPECT_EQ(dos.consoleRaw, std::string(where) == "raw console");
        EXPECT_EQ(dos.handles.size(), 3U) << "the table is closed";
    }
}

// Short writes, as a full disk gives them, and then none: nothing is lost or
// written twice before the disk is full, and a full disk is reported.
TEST(DosSystemCalls, ShortWritesAndAFullDisk)
{
    const std::string table = asText(peopleStructure().bytes());
    kelvor::test::FakeSystem fake{peopleStructure().bytes()};
    static_cast<void>(runProcess(std::array<const char*, 1>{"PEOPLE.DBF"}, fake));
    const std::string golden = withLineEnds(fake.output);
    {
        DosModel dos;
        dos.files["PEOPLE.DBF"] = {.bytes = table};
        dos.redirect(standardOutput, "OUT.TXT");
        dos.mostAWrite = 7;
        OperatingSystem system;
        const std::array<const char*, 1> arguments{"PEOPLE.DBF"};
        EXPECT_EQ(runProcess(arguments, system), 0);
        EXPECT_EQ(dos.files["OUT.TXT"].bytes, golden);
    }
    for (const std::size_t room : {0U, 37U, 38U, 100U}) {
        SCOPED_TRACE(room);
        DosModel dos;
        dos.files["PEOPLE.DBF"] = {.bytes = table};
        dos.redirect(standardOutput, "OUT.TXT");
        dos.diskRoom = room;
        OperatingSystem system;
        const std::array<const char*, 1> arguments{"PEOPLE.DBF"};
        EXPECT_EQ(runProcess(arguments, system), 1);
        EXPECT_EQ(dos.files["OUT.TXT"].bytes.size(), room);
        EXPECT_EQ(dos.console, "Kelvor v3.03 QVL Write Error!\r\n");
    }
}

}  // namespace
}  // namespace kelvor::dos::test
