/*
 * Checks the text of a table listing piece by piece: the head, one row a field and the total line.
 * Each test hands chosen values to one writer, which writes into the stream of a CapturedOutput,
 * and compares the captured text, or a slice of it, with what is expected. Field rows start as raw
 * descriptor bytes that pass through decodeFieldDescriptor, so those tests cover the decoding as
 * well as the layout. The head and total tests fill in the header values directly.
 */
#include <string>

#include <gtest/gtest.h>

#include "listing.hpp"
#include "support/fake_system.hpp"
#include "table_bytes.hpp"

namespace kelvor {
namespace {

using test::CapturedOutput;

// Takes width and decimals as the raw bytes 16 and 17, not as the width to be listed: 0x2C and
// 0x01 on type 'C' come out as 44 + 1 * 256 = 300.
FieldDescriptor descriptor(const std::string& name, std::uint8_t type, std::uint8_t width, std::uint8_t decimals)
{
    // The vector needs a name because BlockBytes gets just its pointer and the length blockSize:
    // the bytes must still exist while they are decoded.
    const auto bytes = tools::TableBytes().field(name, type, width, decimals).bytes();
    return decodeFieldDescriptor(BlockBytes{bytes.data(), blockSize});
}

// Only an upper-case 'N' splits the two bytes into width and decimals. A lower-case 'n' is written
// as itself, and its 9 and 2 become 9 + 2 * 256 = 521.
TEST(WriteFieldLine, EachTypeRowFillsTheColumns)
{
    // Columns have least widths, so ordinal 10000 pushes the rest of its row one place right.
    // Ordinal must hold more than 32 bits, or the braces would refuse 4294967296 as narrowing. The
    // row with type 0 gives its length, 36, since a string made from the bare literal would end at
    // the \0.
    struct Case {
        Ordinal ordinal;
        FieldDescriptor field;
        std::string line;
    } const cases[] = {
        {1, descriptor("NAME", 'C', 20, 0), "    1  NAME        Character     20\n"},
        {2, descriptor("BIRTHDAY", 'D', 8, 0), "    2  BIRTHDAY    Date           8\n"},
        {3, descriptor("MARRIED", 'L', 1, 0), "    3  MARRIED     Logical        1\n"},
        {4, descriptor("NOTES", 'M', 10, 0), "    4  NOTES       Memo          10\n"},
        {5, descriptor("SALARY", 'N', 9, 2), "    5  SALARY      Numeric        9      2\n"},
        {6, descriptor("RATING", 'F', 4, 0), "    6  RATING      F              4\n"},
        // Every type but N shows bytes 16-17 as one little-endian width.
        {7, descriptor("WIDE", 'C', 0x2C, 0x01), "    7  WIDE        Character    300\n"},
        {8, descriptor("BIG", 'N', 200, 130), "    8  BIG         Numeric      200    130\n"},
        {8, descriptor("WIDEDATE", 'D', 8, 1), "    8  WIDEDATE    Date         264\n"},
        {8, descriptor("WIDEFLAG", 'L', 1, 2), "    8  WIDEFLAG    Logical      513\n"},
        {8, descriptor("WIDEMEMO", 'M', 10, 3), "    8  WIDEMEMO    Memo         778\n"},
        {9, descriptor("LOWER", 'n', 9, 2), "    9  LOWER       n            521\n"},
        {10, descriptor("LOWC", 'c', 5, 0), "   10  LOWC        c              5\n"},
        {11, descriptor("NUL", 0x00, 1, 0), std::string("   11  NUL         \0              1\n", 36)},
        {12, descriptor("HIGH", 0xE9, 0xFF, 0xFF), "   12  HIGH        \xE9           65535\n"},
        {13, descriptor("ELEVENCHARS", 'L', 1, 0), "   13  ELEVENCHARS Logical        1\n"},
        {14, descriptor("", 'D', 8, 0), "   14              Date           8\n"},
        {15, descriptor("ZERO", 'C', 0, 0), "   15  ZERO        Character      0\n"},
        // Values too wide for their columns are written whole.
        {9999, descriptor("A", 'C', 1, 0), " 9999  A           Character      1\n"},
        {10000, descriptor("A", 'C', 0x10, 0x27), " 10000  A           Character   10000\n"},
        {32768, descriptor("A", 'M', 10, 0), " 32768  A           Memo          10\n"},
        {65536, descriptor("A", 'N', 1, 0), " 65536  A           Numeric        1      0\n"},
        {4294967296ULL, descriptor("A", 'X', 1, 0), " 4294967296  A           X              1\n"},
    };
    for (const Case& c : cases) {
        // Ordinals repeat among the cases, so the expected line is what tells a failing one apart.
        SCOPED_TRACE(c.line);
        CapturedOutput output;
        writeFieldLine(output.stream, c.ordinal, c.field);
        EXPECT_EQ(output.text(), c.line);
    }
}

// An eleven-letter name leaves one blank before the type, which makes this the tightest row.
// Comparing one letter serves both kinds of type, since the written-out names begin with their
// type byte: 'C' gives Character.
TEST(WriteFieldLine, TypeLandsInColumn20AndWidthEndsInColumn35)
{
    const std::uint8_t types[] = {'C', 'D', 'L', 'M', 'N', 'F', 'c', '\0'};
    for (const std::uint8_t type : types) {
        SCOPED_TRACE(type);
        CapturedOutput output;
        writeFieldLine(output.stream, 1, descriptor("ABCDEFGHIJK", type, 123, 0));
        const std::string& line = output.text();
        // 35 columns and the newline make 36. Stopping here on a shorter line keeps the index and
        // the substr below within the text.
        ASSERT_GE(line.size(), 36U);
        EXPECT_EQ(line[19], static_cast<char>(type));
        // Indexes 32 to 34 are columns 33 to 35, counted from 1.
        EXPECT_EQ(line.substr(32, 3), "123");
    }
}

TEST(WriteListingHead, WritesPathCountDateAndHeading)
{
    // The header values run year, month, day, record count, record length. Month and day are
    // padded with zeros and the year with a blank, so year 5 gives " 5", and 101 is written as
    // stored, with no century worked out. The counts from 2147483648 up would turn negative in a
    // signed 32-bit number, and the path full of percent signs must come out as plain text.
    struct Case {
        const char* path;
        TableHeader header;
        std::string lines;
    } const cases[] = {
        {"PEOPLE.DBF", {91, 7, 15, 875, 53},
         "Structure for database : PEOPLE.DBF\n"
         "Number of data records : 875\n"
         "Date of last update    : 07/15/91\n"
         "Field  Field Name  Type       Width    Dec\n"},
        {"data/%s%d 100%.dbf", {101, 1, 2, 0, 0},
         "Structure for database : data/%s%d 100%.dbf\n"
         "Number of data records : 0\n"
         "Date of last update    : 01/02/101\n"
         "Field  Field Name  Type       Width    Dec\n"},
        {"", {5, 0, 255, 4294967295U, 0},
         "Structure for database : \n"
         "Number of data records : 4294967295\n"
         "Date of last update    : 00/255/ 5\n"
         "Field  Field Name  Type       Width    Dec\n"},
        {"x", {255, 128, 200, 2147483648U, 0},
         "Structure for database : x\n"
         "Number of data records : 2147483648\n"
         "Date of last update    : 128/200/255\n"
         "Field  Field Name  Type       Width    Dec\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CapturedOutput output;
        writeListingHead(output.stream, c.path, c.header);
        EXPECT_EQ(output.text(), c.lines);
    }
}

TEST(WriteListingHead, WritesAPathLongerThanAnyLineWhole)
{
    const std::string path(100000, 'p');
    CapturedOutput output;
    writeListingHead(output.stream, path.c_str(), {});
    // The label is 25 characters long and the newline adds 1, so the slice is exactly the first
    // line.
    EXPECT_EQ(output.text().substr(0, 25 + path.size() + 1), "Structure for database : " + path + "\n");
}

// The number comes from the header alone, as no field is passed in. Five digits hold every 16-bit
// length, up to 65535.
TEST(WriteTotalLine, ShowsTheStoredRecordLengthInFiveDigits)
{
    const std::pair<std::uint16_t, const char*> cases[] = {
        {53, "** Total **                   00053\n"},
        {0, "** Total **                   00000\n"},
        {65535, "** Total **                   65535\n"},
    };
    for (const auto& [length, line] : cases) {
        SCOPED_TRACE(line);
        CapturedOutput output;
        writeTotalLine(output.stream, {.recordLength = length});
        EXPECT_EQ(output.text(), line);
    }
}

}  // namespace
}  // namespace kelvor
