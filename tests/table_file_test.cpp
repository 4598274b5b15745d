/*
 * Checks how 32-byte header and descriptor blocks are decoded, and how they are read one after
 * another from a file. The decoding tests hand a single block straight to a decoding function. The
 * reading tests build a file with TableBytes, serve it through a FakeSystem and open it as an
 * InputFile. The header has to be read first, since the descriptors come from the same InputFile
 * and follow it. FakeSystem records the size of each read request and can make a chosen one fail,
 * so the requests are checked as well as the results.
 */
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_system.hpp"
#include "table_bytes.hpp"
#include "table_file.hpp"

namespace kelvor {
namespace {

using test::FakeSystem;
using tools::TableBytes;

// Input past blockSize is cut and the unused tail stays zero: "NAME" gives four letters and 28
// zeros. A bare literal turns into a view that ends at its first zero byte, so cases with inner
// zeros pass a std::string of explicit length.
std::array<std::uint8_t, blockSize> block(std::string_view bytes)
{
    std::array<std::uint8_t, blockSize> result{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), blockSize), result.begin());
    return result;
}

TEST(DecodeTableHeader, TakesEveryByteUnsignedAndLittleEndian)
{
    // Bytes of 0x80 and above in every used place catch sign extension;
    // distinct bytes catch swapped or shifted offsets.
    const auto bytes = block("\x83\xFE\x81\x82\x84\x85\x86\x87\x88\x89\x8A\x8B");
    const TableHeader header = decodeTableHeader(bytes);
    EXPECT_EQ(header.year, 0xFE);
    EXPECT_EQ(header.month, 0x81);
    EXPECT_EQ(header.day, 0x82);
    // Bytes 4 to 7 are 84 85 86 87, lowest first.
    EXPECT_EQ(header.recordCount, 0x87868584U);
    // Taken from bytes 10 and 11. Bytes 8 and 9, where TableBytes::header puts the header length,
    // must not leak in.
    EXPECT_EQ(header.recordLength, 0x8B8A);
}

TEST(DecodeFieldDescriptor, TakesTypeWidthDecimalsAndWidthWord)
{
    auto bytes = block("NAME");
    bytes[11] = 0xC3;
    bytes[16] = 0x2C;
    bytes[17] = 0x81;
    bytes[18] = 0x99;  // beyond the width word: not part of it
    const FieldDescriptor descriptor = decodeFieldDescriptor(bytes);
    EXPECT_EQ(descriptor.type, 0xC3);
    EXPECT_EQ(descriptor.width, 0x2C);
    EXPECT_EQ(descriptor.decimals, 0x81);
    // Bytes 16 and 17 serve twice: singly as width and decimals, and together as one little-endian
    // word, 0x2C + 0x81 * 256 = 0x812C.
    EXPECT_EQ(descriptor.widthWord, 0x812C);
}

TEST(DecodeFieldDescriptor, NameIsTheBytesBeforeTheFirstZeroAtMostEleven)
{
    struct Case {
        std::string bytes;  // the first 12 bytes of the block
        std::string name;
    } const cases[] = {
        {"NAME", "NAME"},
        {"ABCDEFGHIJK" "C", "ABCDEFGHIJK"},  // no 0x00 in 11 bytes: all 11, not the type
        {std::string("AB\0CD\0\0\0\0\0\0", 11), "AB"},
        {std::string("\0XYZ", 4), ""},
        {"\x80\xFF\x1A\x0D\x0A na\xE9", "\x80\xFF\x1A\x0D\x0A na\xE9"},  // any byte, kept as is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldDescriptor descriptor = decodeFieldDescriptor(block(c.bytes));
        EXPECT_EQ(std::string(descriptor.name.data()), c.name);
        // The array has one place beyond the longest name, so even a name of 11 bytes ends as a C
        // string.
        EXPECT_EQ(descriptor.name[maxNameLength], '\0');
    }
}

// Walks a file as the run does and yields the names of the descriptors.
std::vector<std::string> walk(FakeSystem& system)
{
    std::optional<InputFile> table = InputFile::open(system, "T.DBF");
    // The ASSERT macros need a function returning void, so a failure is recorded here and an empty
    // list returned.
    if (!table || !readTableHeader(*table)) {
        ADD_FAILURE() << "header not read";
        return {};
    }
    std::vector<std::string> names;
    // The terminator, a partial block and a failed read all give an empty optional, so each of
    // them ends the loop in the same way.
    while (const std::optional<FieldDescriptor> descriptor = readFieldDescriptor(*table)) {
        names.emplace_back(descriptor->name.data());
    }
    return names;
}

TEST(ReadTableHeader, FailsWhenFewerThan32BytesArrive)
{
    for (const std::size_t size : {0U, 1U, 31U}) {
        SCOPED_TRACE(size);
        FakeSystem system(std::vector<std::uint8_t>(size, 0x03));
        std::optional<InputFile> table = InputFile::open(system, "T.DBF");
        ASSERT_TRUE(table);
        EXPECT_FALSE(readTableHeader(*table));
    }
    // All 32 bytes are present this time, and only the failing first read keeps the header from
    // being read.
    FakeSystem failing(TableBytes().header(91, 7, 15, 875, 53).bytes());
    failing.failingRead = 1;
    std::optional<InputFile> table = InputFile::open(failing, "T.DBF");
    ASSERT_TRUE(table);
    EXPECT_FALSE(readTableHeader(*table));
}

TEST(ReadFieldDescriptor, WalkEndsAtTerminatorOrAtABlockThatIsNotWhole)
{
    const TableBytes head = TableBytes().header(91, 7, 15, 875, 53);
    struct Case {
        const char* what;
        TableBytes file;
        std::vector<std::string> names;
        // The read that ends the walk counts too: a file with only a header takes 2, one for the
        // header and one that finds no block.
        std::size_t reads;  // header and blocks: nothing is read past the end
    } const cases[] = {
        {"header only", head, {}, 2},
        {"terminator block", TableBytes(head).terminator().repeat(0, 31).raw("DATA"), {}, 2},
        {"terminator without the rest of its block", TableBytes(head).field("A", 'C', 1).terminator(), {"A"}, 3},
        {"terminator then records",
         TableBytes(head).field("A", 'C', 1).field("B", 'N', 2).terminator().repeat(' ', 31).field("C", 'C', 1),
         {"A", "B"},
         4},
        {"file ends in a partial block", TableBytes(head).field("A", 'C', 1).raw("PARTIAL"), {"A"}, 3},
        {"no terminator: every whole block is a descriptor",
         TableBytes(head).field("A", 'C', 1).raw(std::string(32, 'x')).raw(std::string(5, 'y')),
         {"A", "xxxxxxxxxxx"},
         4},
        {"first byte 0x00 is listed", TableBytes(head).field("", 'C', 1).terminator(), {""}, 3},
        {"0x0D only in the first byte counts",
         TableBytes(head).raw("A\x0D\x0A\x1A").repeat(0x0D, 28).terminator(),
         {"A\x0D\x0A\x1A\x0D\x0D\x0D\x0D\x0D\x0D\x0D"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system(c.file.bytes());
        EXPECT_EQ(walk(system), c.names);
        // Compares the number of requests and their sizes at once: each must ask for one whole
        // block.
        EXPECT_EQ(system.readRequests, std::vector<std::size_t>(c.reads, blockSize));
    }
}

TEST(ReadFieldDescriptor, AFailedReadEndsTheWalk)
{
    FakeSystem system(TableBytes().header(1, 2, 3, 4, 5).field("A", 'C', 1).field("B", 'C', 1).terminator().bytes());
    // Read 1 takes the header, read 2 field A, and read 3 would have taken B.
    system.failingRead = 3;
    EXPECT_EQ(walk(system), std::vector<std::string>{"A"});
    // No fourth request may follow: the walk neither retries nor skips to the next block.
    EXPECT_EQ(system.readRequests.size(), 3U);
}

}  // namespace
}  // namespace kelvor
