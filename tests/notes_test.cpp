// The notes program's own logic against the fake folders: what it reads of a
// table and beside it, the .cpg's first line, the command line and the list
// of paths. What each note says is held end to end by tests/notes/cases.json.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/notes.hpp"
#include "notes/notes_run.hpp"
#include "notes/table_facts.hpp"
#include "support/fake_folders.hpp"
#include "table_bytes.hpp"

namespace kelvor::test {
namespace {

using tools::peopleStructure;
using tools::TableBytes;

// The strings are copies of what the fake's two streams received, taken when runNotes returned, so
// a test can compare both streams and the status side by side.
struct NotesOutcome {
    NotesStatus status;
    std::string output;
    std::string errors;
};

NotesOutcome runWith(FakeFolders& system, const std::vector<const char*>& arguments)
{
    // Both buffers are small on purpose of no test in particular, but the message about no table
    // named is 71 bytes, more than the 64 that the error buffer holds, so a comparison of it also
    // covers a message larger than its buffer.
    std::array<char, 256> outputBuffer{};
    std::array<char, 64> errorBuffer{};
    OutputStream output{system, standardOutput, outputBuffer};
    OutputStream errors{system, standardError, errorBuffer};
    // One object serves as both the system calls and the companion calls, so a single log shows
    // what was opened and listed. The outcome is copied while both streams still exist, so bytes
    // that runNotes left in a buffer would be missing from it.
    const NotesStatus status = runNotes(arguments, system, system, output, errors);
    return {status, system.output, system.errors};
}

std::vector<std::uint8_t> smallTable()
{
    // The numbers fit together: 65 is the 32-byte header, one 32-byte descriptor and the
    // terminator, and a record of 11 bytes is the deletion flag and the ten of NAME. There are no
    // records, so the end-of-file byte 0x1A stands at offset 65.
    return TableBytes{}.header(124, 1, 2, 0, 11, 65).field("NAME", 'C', 10).terminator().raw("\x1A").bytes();
}

// The room for the descriptors that an inspector holds.
struct FieldRoom {
    // This must outlive the inspector that is given its span, so each test declares the room
    // before the inspector.
    std::vector<FieldDescriptor> fields = std::vector<FieldDescriptor>(heldFieldLimit);
    // A span of fixed extent needs a vector of exactly heldFieldLimit elements. The vector is
    // never resized, which keeps both the size and the pointer valid.
    [[nodiscard]] std::span<FieldDescriptor, heldFieldLimit> span() { return std::span<FieldDescriptor, heldFieldLimit>{fields}; }
};

TEST(NotesCpg, TakesTheFirstLineWhateverEndsIt)
{
    // The UTF-16 cases pass their lengths, 10 and 12 bytes, because a plain literal would end at
    // its first NUL. Their literals are split where a following digit would otherwise join an
    // escape: "\xFE" before 8, and "\0" before 6. A byte 0x85 ends the line alone as well as in
    // its UTF-8 form C2 85.
    const struct {
        std::string bytes;
        std::string line;
    } cases[] = {
        {"UTF-8", "UTF-8"},
        {"UTF-8\r\n", "UTF-8"},
        {"1252\rrest", "1252"},
        {"  cp1251 \t\nrest", "cp1251"},
        {"\xEF\xBB\xBFUTF-8\n", "UTF-8"},
        {"866\x85rest", "866"},
        {"866\xC2\x85rest", "866"},
        {"UTF-8\xE2\x80\xA8rest", "UTF-8"},
        {"UTF-8\xE2\x80\xA9rest", "UTF-8"},
        {"1250\vrest", "1250"},
        {"1250\frest", "1250"},
        {"1250\x1Crest", "1250"},
        {"1250\x1Frest", "1250"},
        {std::string("\xFF\xFE" "8\0" "6\0" "6\0" "\n\0", 10), "866"},
        {std::string("\xFE\xFF" "\0U\0T\0F\0-\0" "8", 12), "UTF-8"},
        {"", ""},
        {"\n1252", ""},
        {"\x84\x94", "\xC3\xA4\xC3\xB6"},  // no UTF-8: read as code page 437
    };
    for (const auto& [bytes, line] : cases) {
        SCOPED_TRACE(bytes);
        Companion cpg;
        // The companion is filled by hand, as found and read, so the decoding is tested without
        // any folder or file.
        cpg.found = cpg.readable = true;
        cpg.count = bytes.size();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Nothing here checks the room in the array, so a new case has to fit it; the longest
            // now is 15 bytes.
            cpg.characters[i] = bytes[i];
        }
        EXPECT_EQ(cpgLineOf(cpg).text(), line);
    }
}

TEST(NotesCpg, NamesACodePageByNumberOrAsUtf8)
{
    // Case does not matter, and a known prefix such as CP, windows-, ANSI, OEM or ibm may precede
    // the number. A name without such a prefix, a letter after the digits, or seven digits gives
    // no code page, rather than a guess.
    const struct {
        std::string line;
        std::optional<unsigned> codePage;
    } cases[] = {
        {"UTF-8", 65001U}, {"utf8", 65001U},   {"65001", 65001U},       {"1252", 1252U},
        {"CP1251", 1251U}, {"windows-1250", 1250U}, {"ANSI 1252", 1252U}, {"OEM 866", 866U},
        {"ibm850", 850U},  {"LATIN1", std::nullopt}, {"", std::nullopt}, {"12a", std::nullopt},
        {"1234567", std::nullopt},
    };
    for (const auto& [line, codePage] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(codePageNamed(line), codePage);
    }
}

TEST(NotesDate, IsACalendarDateOnlyWhereBytesOneToThreeAreOne)
{
    // The year byte counts from 1900, so 100 is 2000, a leap year because 400 divides it, while 0
    // is 1900, which is none. Likewise 124 is 2024 and has a 29 February, and 123 is 2023 and has
    // not.
    const struct {
        std::uint8_t year, month, day;
        bool isDate;
    } cases[] = {
        {91, 7, 15, true},  {124, 2, 29, true},  {123, 2, 29, false}, {100, 2, 29, true},
        {0, 2, 29, false},  {91, 0, 15, false},  {91, 13, 1, false},  {91, 4, 31, false},
        {91, 12, 31, true}, {255, 1, 0, false},
    };
    for (const auto& [year, month, day, isDate] : cases) {
        SCOPED_TRACE(std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day));
        TableHeader header;
        header.year = year;
        header.month = month;
        header.day = day;
        EXPECT_EQ(calendarDateOf(header).has_value(), isDate);
    }
}

TEST(NotesReading, ReadsWhatTheListingReadsAndTheEndOfFileByteAndNoRecord)
{
    FakeFolders system;
    std::vector<std::uint8_t> bytes = peopleStructure().bytes();
    // The structure ends at 225: the header's 32 bytes, six descriptors of 32 and the terminator.
    // With 875 records of 53 spaces the file reaches 46600 bytes, so the end-of-file byte appended
    // next has offset 46600.
    bytes.resize(225 + 875 * 53, ' ');
    bytes.push_back(0x1A);
    system.add("data/PEOPLE.DBF", bytes);
    FieldRoom room;
    TableInspector inspector{system, system, room.span()};
    const TableFacts& facts = inspector.inspect("data/PEOPLE.DBF");
    EXPECT_TRUE(facts.terminated);
    // The block that begins with the terminator is not counted, though it is read.
    EXPECT_EQ(facts.blocks, 6U);
    // The header, six descriptors and the terminator's block, as the listing reads them.
    EXPECT_EQ(system.bytesRead["data/PEOPLE.DBF"], 32U * 8U);
    // One positioned read, at offset 46600, fetches the last byte. A read anywhere among the
    // records would add an entry here or raise the count above.
    EXPECT_EQ(system.readAtOffsets, std::vector<std::uint64_t>{225U + 875U * 53U});
    EXPECT_EQ(facts.lastByte, std::optional<std::uint8_t>{0x1A});
    // A descriptor that the inspector forgot to close would leave this above zero.
    EXPECT_EQ(system.openDescriptors, 0);
}

TEST(NotesReading, HoldsAtMostTheFieldLimitAndCountsTheRest)
{
    FakeFolders system;
    TableBytes table;
    table.header(91, 7, 15, 0, 1);
    for (std::size_t i = 0; i < heldFieldLimit + 3; ++i) {
        table.field("F", 'C', 1);
    }
    // No terminator is added, so the descriptors run up to the end of the file, and the inspector
    // has to stop there by itself.
    system.add("T.DBF", table.bytes());
    FieldRoom room;
    TableInspector inspector{system, system, room.span()};
    const TableFacts& facts = inspector.inspect("T.DBF");
    EXPECT_FALSE(facts.terminated);
    // Only the first heldFieldLimit descriptors have room. The count of blocks still goes on to
    // the last, so the two numbers differ by three.
    EXPECT_EQ(facts.heldFields, heldFieldLimit);
    EXPECT_EQ(facts.blocks, heldFieldLimit + 3);
}

TEST(NotesReading, ListsAFolderOnceForItsTablesAndFindsCompanionsInAnyCase)
{
    FakeFolders system;
    const std::vector<std::uint8_t> memoTable =
        TableBytes{}.header(91, 7, 15, 0, 11, 65, 0x83).field("TEXT", 'M', 10).terminator().bytes();
    system.add("d/A.DBF", memoTable);
    system.add("d/a.cpg", "1251\n");
    // The order of these calls does not matter: the fake keeps its files sorted by path, and
    // "A.cpg" sorts before "a.cpg" because capitals come first in byte order.
    system.add("d/A.cpg", "UTF-8\n");
    system.add("d/a.dbt", std::vector<std::uint8_t>(512, 0));
    system.add("d/B.dbf", memoTable);
    system.add("d/other.txt", "");
    FieldRoom room;
    TableInspector inspector{system, system, room.span()};

    const TableFacts& first = inspector.inspect("d/A.DBF");
    // Two names of one file in two cases: the first in byte order, on every system.
    EXPECT_EQ(first.cpg.name(), "A.cpg");
    EXPECT_EQ(cpgLineOf(first.cpg).text(), "UTF-8");
    // The table's stem is a capital A and the memo file's a small one, so this match holds only if
    // case is ignored.
    EXPECT_EQ(first.memo.name(), "a.dbt");
    EXPECT_TRUE(first.memo.readable);

    const TableFacts& second = inspector.inspect("d/B.dbf");
    // The folder holds companions, but none with the stem B, so those of the first table must not
    // carry over to this one.
    EXPECT_FALSE(second.cpg.found);
    EXPECT_FALSE(second.memo.found);
    // Two tables were inspected in the folder and it was listed once, so the second inspection
    // worked from the listing already held.
    EXPECT_EQ(system.listed, std::vector<std::string>{"d/"});
}

TEST(NotesReading, ListsTheWorkingFolderForABareNameAndKeepsALeadingDotInTheStem)
{
    FakeFolders system;
    // The only dot in this name is its first character, so the whole name is the stem and its
    // companion is ".DBF.cpg". Were the dot taken as the start of an extension, the stem would be
    // empty and ".cpg" would match instead.
    system.add(".DBF", smallTable());
    system.add(".DBF.cpg", "1252");
    system.add(".cpg", "866");
    FieldRoom room;
    TableInspector inspector{system, system, room.span()};
    const TableFacts& facts = inspector.inspect(".DBF");
    EXPECT_EQ(facts.cpg.name(), ".DBF.cpg");
    EXPECT_EQ(system.listed, std::vector<std::string>{"."});
}

TEST(NotesReading, TellsACompanionThatCannotBeReadFromOneThatIsNotThere)
{
    FakeFolders system;
    system.add("T.DBF", smallTable());
    system.add("T.CPG", "UTF-8");
    // The file stays in the fake's map, so the listing still shows it while open refuses it. That
    // is what separates found from readable.
    system.unopenable.insert("T.CPG");
    FieldRoom room;
    TableInspector inspector{system, system, room.span()};
    const TableFacts& facts = inspector.inspect("T.DBF");
    EXPECT_TRUE(facts.cpg.found);
    EXPECT_FALSE(facts.cpg.readable);
}

TEST(NotesRun, GoesOnPastATableNotReadAndEndsWithStatusOne)
{
    FakeFolders system;
    system.add("T.DBF", smallTable());
    // One byte short of the 32 that a table's header takes.
    system.add("SHORT.DBF", std::string(31, '\0'));
    // The good table comes last, so its success must not wipe out the status that the two failures
    // before it have set.
    const NotesOutcome run = runWith(system, {"--json", "MISSING.DBF", "SHORT.DBF", "T.DBF"});
    EXPECT_EQ(run.status, NotesStatus::tableNotRead);
    EXPECT_EQ(run.errors, "");
    // One line for each path, the failed ones included, so a reader of the output can match lines
    // to paths.
    ASSERT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 3);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1),
              "{\"format\":1,\"path\":\"MISSING.DBF\",\"status\":1,\"message\":\"The file cannot be opened: there is "
              "no such file, it is a folder, or it may not be read.\"}\n");
    EXPECT_NE(run.output.find("{\"format\":1,\"path\":\"T.DBF\",\"status\":0,"), std::string::npos);
}

TEST(NotesRun, RefusesAWrongCommandLineInOneSentenceWithStatusTwo)
{
    // An option alone does not count as a table, so "--json" gets the same sentence as an empty
    // command line.
    const struct {
        std::vector<const char*> arguments;
        std::string said;
    } cases[] = {
        {{"--jsn", "T.DBF"}, "kelvor-notes: --jsn is no option of kelvor-notes (see kelvor-notes --help).\n"},
        {{}, "kelvor-notes: no table named: give one or more paths, or --files-from.\n"},
        {{"--json"}, "kelvor-notes: no table named: give one or more paths, or --files-from.\n"},
        {{"--files-from"}, "kelvor-notes: --files-from needs a file to read the paths from.\n"},
    };
    for (const auto& [arguments, said] : cases) {
        SCOPED_TRACE(said);
        FakeFolders system;
        const NotesOutcome run = runWith(system, arguments);
        EXPECT_EQ(run.status, NotesStatus::usage);
        EXPECT_EQ(run.errors, said);
        // A refusal goes to standard error alone, so a program that reads the notes never meets it
        // among them.
        EXPECT_EQ(run.output, "");
    }
}

TEST(NotesRun, TakesEveryArgumentAfterTwoDashesAsAPath)
{
    FakeFolders system;
    // A file really has this name. Taken as the option, it would leave no table named and the run
    // would end with the usage status.
    system.add("--json", smallTable());
    const NotesOutcome run = runWith(system, {"--", "--json"});
    EXPECT_EQ(run.status, NotesStatus::success);
    EXPECT_EQ(run.output.substr(0, 8), "--json:\n");
}

TEST(NotesRun, ReadsTheListOfPathsByLinesOrNulBytes)
{
    // Both lists name the same three tables. They also hold an empty entry, which is skipped, a
    // space within a path and a repeated path, which is read again. The first list has a CR before
    // one LF and no line end after its last path; the second passes its length, 21 bytes, to keep
    // its NULs.
    const struct {
        std::vector<const char*> arguments;
        std::string input;
    } cases[] = {
        {{"--json", "--files-from", "-"}, "A.DBF\nB C.DBF\r\n\nA.DBF"},
        {{"--json", "--files-from=-", "-0"}, std::string("A.DBF\0B C.DBF\0\0A.DBF\0", 21)},
    };
    for (const auto& [arguments, input] : cases) {
        SCOPED_TRACE(input);
        FakeFolders system;
        system.add("A.DBF", smallTable());
        system.add("B C.DBF", smallTable());
        system.input = input;
        const NotesOutcome run = runWith(system, arguments);
        EXPECT_EQ(run.status, NotesStatus::success);
        EXPECT_EQ(run.errors, "");
        const std::vector<std::string> tables{"A.DBF", "B C.DBF", "A.DBF"};
        std::vector<std::string> opened;
        for (const std::string& path : system.opened) {
            // The log holds every attempt to open, companions too, so only the tables' own names
            // are kept for the comparison.
            if (path.find(".DBF") != std::string::npos && path.find(".cpg") == std::string::npos) {
                opened.push_back(path);
            }
        }
        EXPECT_EQ(opened, tables);
    }
}

TEST(NotesRun, ReadsOnPastAPathTooLongToHoldAndEndsWithStatusOne)
{
    FakeFolders system;
    system.add("A.DBF", smallTable());
    // The path has 98302 bytes, one more than the longest that is held. The rest of it must be
    // skipped up to the line end, or its tail would be taken for another path.
    system.input = std::string(32767 * 3 + 1, 'x') + "\nA.DBF\n";
    const NotesOutcome run = runWith(system, {"--json", "--files-from", "-"});
    EXPECT_EQ(run.status, NotesStatus::tableNotRead);
    EXPECT_EQ(run.errors, "kelvor-notes: a path in the list is longer than 98301 bytes, and is not read.\n");
    // Searching backwards from position 0 can match only at the start, so this also shows that the
    // long path got no line of its own before A.DBF's.
    EXPECT_EQ(run.output.rfind("{\"format\":1,\"path\":\"A.DBF\",\"status\":0,", 0), 0U) << run.output;
}

TEST(NotesRun, SaysSoWhereTheListCannotBeReadOrTheOutputNotWritten)
{
    {
        // With no file added, the fake refuses to open the list.
        FakeFolders system;
        const NotesOutcome run = runWith(system, {"--files-from", "LIST.TXT"});
        EXPECT_EQ(run.status, NotesStatus::tableNotRead);
        EXPECT_EQ(run.errors, "kelvor-notes: the list of paths LIST.TXT cannot be read.\n");
    }
    {
        FakeFolders system;
        system.add("T.DBF", smallTable());
        // Only standard output fails; standard error still takes the message that says so.
        system.outputFails = true;
        const NotesOutcome run = runWith(system, {"T.DBF"});
        EXPECT_EQ(run.status, NotesStatus::tableNotRead);
        EXPECT_EQ(run.errors, "kelvor-notes: the notes could not all be written.\n");
    }
}

TEST(NotesRun, EscapesWhatJsonAsksAndGivesTheBytesOfAPathThatIsNoUtf8)
{
    FakeFolders system;
    const std::string path = "d\"\\\x01\t\xFF.DBF";
    system.add(path, TableBytes{}.header(124, 1, 2, 0, 2).field("A\"\x7F", 'C', 1).terminator().bytes());
    const NotesOutcome run = runWith(system, {"--json", path.c_str()});
    // The replacement character loses the original byte, so path_bytes gives the path in
    // hexadecimal, where ff stands sixth, after 64 22 5c 01 09.
    EXPECT_NE(run.output.find("\"path\":\"d\\\"\\\\\\u0001\\t\xEF\xBF\xBD.DBF\",\"path_bytes\":\"64225c0109ff2e444246\""),
              std::string::npos)
        << run.output;
    // JSON does not ask for 0x7F to be escaped, so it appears as it is, and name_hex shows it as
    // 7f.
    EXPECT_NE(run.output.find("\"name\":\"A\\\"\x7F\",\"name_hex\":\"41227f\""), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kelvor::test
