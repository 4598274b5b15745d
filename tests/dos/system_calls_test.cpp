// The DOS program's system calls (src/dos/operating_system.cpp) and its whole
// run, here on the host, over a model of int 21h: each call's registers and
// what DOS makes of them. DOSBox runs the real program end to end.

#include <array>
#include <cstdint>
#include <initializer_list>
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

// Every call that DOS may refuse, refused: the seam reports each as its
// contract says, and a run over it ends as the run says.
TEST(DosSystemCalls, EachCallsFailureIsReported)
{
    const std::string table = asText(peopleStructure().bytes());
    kelvor::test::FakeSystem fake{peopleStructure().bytes()};
    static_cast<void>(runProcess(std::array<const char*, 1>{"PEOPLE.DBF"}, fake));
    const std::string listing = withLineEnds(fake.output);
    // The messages go to standard output, as the listing does; only a
    // failed write to it is reported on standard error, the console here.
    struct Case {
        const char* what;
        std::uint16_t call;
        std::uint16_t error;
        int status;
        std::string output;
        std::string console;
    } const cases[] = {
        {"open: too many open files", 0x3D00, 4, 1, "Kelvor v3.03 QVL Error Opening PEOPLE.DBF!\r\n", ""},
        {"read: access denied", 0x3F00, 5, 1, "Kelvor v3.03 QVL Read Error!\r\n", ""},
        // Standard error fails too: nothing is shown, but the status.
        {"write: access denied", 0x4000, 5, 1, "", ""},
        {"close: invalid handle", 0x3E00, 6, 255, listing, ""},
        {"device information: invalid handle", 0x4400, 6, 0, listing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DosModel dos;
        dos.files["PEOPLE.DBF"] = {.bytes = table};
        dos.redirect(standardOutput, "OUT.TXT");
        dos.failingCall = c.call;
        dos.failingError = c.error;
        OperatingSystem system;
        const std::array<const char*, 1> arguments{"PEOPLE.DBF"};
        EXPECT_EQ(runProcess(arguments, system), c.status);
        EXPECT_EQ(dos.files["OUT.TXT"].bytes, c.output);
        EXPECT_EQ(dos.console, c.console);
    }
    {
        SCOPED_TRACE("each call of the seam alone");
        DosModel dos;
        dos.files["T.DBF"] = {.bytes = "t"};
        OperatingSystem system;
        const int handle = system.open("T.DBF");
        std::array<std::uint8_t, 4> block{};
        EXPECT_EQ(system.read(handle, block), 1);
        for (const std::uint16_t call : std::initializer_list<std::uint16_t>{0x3D00, 0x3F00, 0x4000, 0x4400, 0x3E00}) {
            dos.failingCall = call;
            dos.failingError = 5;
            EXPECT_EQ(system.open("T.DBF"), call == 0x3D00 ? -1 : handle + 1) << std::hex << call;
            if (call != 0x3D00) {
                EXPECT_EQ(system.close(handle + 1), call == 0x3E00 ? -1 : 0);
            }
            EXPECT_EQ(system.read(handle, block), call == 0x3F00 ? callFailed : 0) << std::hex << call;
            EXPECT_EQ(system.write(standardOutput, "x"), call == 0x4000 ? callFailed : 1) << std::hex << call;
            EXPECT_EQ(system.kind(handle), call == 0x4400 ? FileKind::other : FileKind::regular) << std::hex << call;
        }
    }
}

// A console whose driver refuses raw mode cannot show the 0x1A: the listing
// stops before it and the run says that its output was not written.
TEST(DosSystemCalls, AConsoleThatRefusesRawModeIsAFailedWrite)
{
    const std::vector<std::uint8_t> bytes =
        tools::TableBytes().header(91, 7, 15, 1, 53).field("AB\x1A" "C", 'C', 20).terminator().bytes();
    DosModel dos;
    dos.files["T.DBF"] = {.bytes = asText(bytes)};
    dos.failingCall = 0x4401;
    dos.failingError = 1;
    OperatingSystem system;
    const std::array<const char*, 1> arguments{"T.DBF"};
    EXPECT_EQ(runProcess(arguments, system), 1);
    EXPECT_TRUE(dos.console.ends_with("    1  AB" "Kelvor v3.03 QVL Write Error!\r\n")) << dos.console;
    EXPECT_FALSE(dos.consoleRaw);
}

// A ^C pressed at any moment of a run to a cooked console that shows a 0x1A
// (in raw mode, alone) ends the program, if it does, with the console in
// cooked mode and BREAK as they were before the run: none is taken while
// the console is raw.
TEST(DosSystemCalls, AControlCAtAnyMomentLeavesTheConsoleAsItWas)
{
    const std::vector<std::uint8_t> bytes =
        tools::TableBytes().header(91, 7, 15, 1, 53).field("AB\x1A" "C", 'C', 20).field("\x1A", 0x1A, 1).terminator().bytes();
    for (const bool breakOn : {true, false}) {
        std::size_t calls = 0;
        std::size_t endings = 0;
        for (std::size_t pressed = 0; pressed == 0 || pressed < calls; ++pressed) {
            SCOPED_TRACE((breakOn ? "BREAK ON, ^C before call " : "BREAK OFF, ^C before call ") +
                         std::to_string(pressed));
            DosModel dos;
            dos.files["T.DBF"] = {.bytes = asText(bytes), .readOnly = true};
            dos.breakOn = breakOn;
            dos.controlCBeforeCall = pressed;
            OperatingSystem system;
            const std::array<const char*, 1> arguments{"T.DBF"};
            EXPECT_EQ(runProcess(arguments, system), 0);
            calls = dos.calls.size();
            if (dos.ended) {
                ++endings;
                EXPECT_FALSE(dos.ended->consoleRaw);
                EXPECT_EQ(dos.ended->breakOn, breakOn);
            }
            EXPECT_FALSE(dos.consoleRaw);
            EXPECT_EQ(dos.breakOn, breakOn);
        }
        // A ^C is taken wherever the program asks DOS for anything while it
        // checks, so most moments end the program.
        EXPECT_GT(endings, calls / 2);
    }
}

}  // namespace
}  // namespace kelvor::dos::test
