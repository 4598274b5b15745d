// The real output buffer, write loop and read loop, on the fake's system calls.

#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_system.hpp"
#include "system_services.hpp"

namespace kelvor {
namespace {

using test::FakeSystem;

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// `count` bytes that differ from place to place, so a lost or doubled piece shows.
std::string bytes(std::size_t count, char first = 'a')
{
    std::string text(count, ' ');
    for (std::size_t i = 0; i < count; ++i) {
        // The pattern repeats after 23 bytes, which divides none of the buffer sizes used here, so
        // text shifted by a whole buffer does not match.
        text[i] = static_cast<char>(first + static_cast<char>(i % 23));
    }
    return text;
}

// What is held goes out before a piece that does not fit, and a piece larger than the buffer goes
// out in one write of its own. With a buffer of 64, pieces of 10, 129 and 5 give writes of those
// same sizes, the last at finish; twelve pieces of 16 give three writes of 64.
TEST(OutputStream, HoldsBackUpToItsBufferAndHandsOverEveryByteInOrder)
{
    std::vector<char> storage(64 * 1024);
    for (const std::size_t size : {storage.size(), std::size_t{4096}, std::size_t{64}}) {
        const std::span<char> buffer{storage.data(), size};
        struct Case {
            const char* what;
            std::vector<std::size_t> pieces;
            std::vector<std::size_t> writes;  // the sizes asked of the system
        } const cases[] = {
            {"nothing written", {}, {}},
            {"exactly the buffer", {size - 10, 10}, {size}},
            {"one byte more", {size - 10, 10, 1}, {size, 1}},
            {"a piece larger than the buffer", {10, 2 * size + 1, 5}, {10, 2 * size + 1, 5}},
            {"many flushes", std::vector<std::size_t>(12, size / 4), {size, size, size}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(size) + " bytes of buffer: " + c.what);
            FakeSystem system;
            OutputStream output{system, standardOutput, buffer};
            std::string written;
            char first = 'a';
            for (const std::size_t pieceSize : c.pieces) {
                // Each piece starts one letter further on, so pieces handed over in the wrong
                // order show too.
                const std::string piece = bytes(pieceSize, first++);
                output.write(piece);
                written += piece;
            }
            EXPECT_TRUE(output.finish());
            EXPECT_EQ(system.output, written);
            EXPECT_EQ(system.outputWrites, c.writes);
        }
    }
}

TEST(OutputStream, GoesOnAfterShortAndInterruptedWritesAndStopsAtAFailure)
{
    std::array<char, 4096> buffer;
    // These 5096 bytes exceed the buffer and are written at once; the 3000 of `second` fit and
    // wait for finish. In writes of at most 2000 that makes 2000, 2000 and 1096, then 2000 and
    // 1000: five calls.
    const std::string first = bytes(buffer.size() + 1000);
    const std::string second = bytes(3000, 'A');
    const std::size_t piece = 2000;
    struct Case {
        const char* what;
        std::size_t writePiece;
        std::optional<int> interruptedWrite;
        std::optional<int> failingWrite;
        bool finished;
        std::size_t received;  // bytes that reached the system, in order
        std::size_t calls;
    } const cases[] = {
        {"short writes are continued", piece, {}, {}, true, first.size() + second.size(), 5},
        {"an interrupted write is asked again", unlimited, 1, {}, true, first.size() + second.size(), 3},
        {"a failed first write: nothing follows it", unlimited, {}, 1, false, 0, 1},
        {"a failure between short writes: nothing follows it", piece, {}, 2, false, piece, 2},
        {"a write that takes nothing is a failure", 0, {}, {}, false, 0, 1},
        {"the final flush fails", unlimited, {}, 2, false, first.size(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystem system;
        system.writePiece = c.writePiece;
        system.interruptedWrite = c.interruptedWrite;
        system.failingWrite = c.failingWrite;
        OutputStream output{system, standardOutput, buffer};
        output.write(first);
        output.write(second);
        EXPECT_EQ(output.finish(), c.finished);
        // What arrived must be an unbroken start of the text. When the second short write fails,
        // that is the first 2000 bytes.
        EXPECT_EQ(system.output, (first + second).substr(0, c.received));
        EXPECT_EQ(system.outputWrites.size(), c.calls);
        // Once failed, a stream stays failed and asks the system for nothing.
        output.write("more");
        EXPECT_EQ(output.finish(), c.finished);
        // A stream that has not failed can be used after finish: "more" costs it one further call.
        EXPECT_EQ(system.outputWrites.size(), c.calls + (c.finished ? 1 : 0));
    }
}

// A regular file gets one request, even when it delivers less than the block; only an interruption
// repeats it. Another kind is asked for the rest until the block is full or a read yields 0:
// pieces of 10 bring requests of 32, 22, 12 and 2, and a pipe of 15 bytes ends after 32, 22 and
// 17. A failure part-way yields -1, although 10 bytes had already arrived.
TEST(InputFile, ReadsOnceFromAFileAndOnFromAPipe)
{
    struct Case {
        const char* what;
        std::size_t fileSize;
        FileKind kind;
        std::size_t readPiece;
        std::optional<int> interruptedRead;
        std::optional<int> failingRead;
        std::ptrdiff_t delivered;
        std::vector<std::size_t> requests;
    } const cases[] = {
        {"a whole block", 40, FileKind::regular, unlimited, {}, {}, 32, {32}},
        {"a file that ends first: one request", 4, FileKind::regular, unlimited, {}, {}, 4, {32}},
        {"an empty file", 0, FileKind::regular, unlimited, {}, {}, 0, {32}},
        {"a pipe in pieces is read on", 40, FileKind::other, 10, {}, {}, 32, {32, 22, 12, 2}},
        {"a pipe that ends first", 15, FileKind::other, 10, {}, {}, 15, {32, 22, 17}},
        {"an interrupted read is asked again", 40, FileKind::regular, unlimited, 1, {}, 32, {32, 32}},
        {"a failed read", 40, FileKind::regular, unlimited, {}, 1, -1, {32}},
        {"a failure part-way through a pipe", 40, FileKind::other, 10, {}, 2, -1, {32, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> contents(c.fileSize);
        // Counts from 1, so no expected byte equals the zeros that `block` starts with.
        std::iota(contents.begin(), contents.end(), std::uint8_t{1});
        FakeSystem system(contents);
        system.fileKind = c.kind;
        system.readPiece = c.readPiece;
        system.interruptedRead = c.interruptedRead;
        system.failingRead = c.failingRead;
        std::array<std::uint8_t, 32> block{};
        std::optional<InputFile> file = InputFile::open(system, "T.DBF");
        // Leaves the whole test, not just this case, since the read below needs a file.
        ASSERT_TRUE(file);
        const std::ptrdiff_t count = file->read(block);
        EXPECT_EQ(count, c.delivered);
        EXPECT_EQ(system.readRequests, c.requests);
        // A failed read yields -1, which would put the end of the range before its start.
        if (count > 0) {
            EXPECT_TRUE(std::equal(block.begin(), block.begin() + count, contents.begin()));
        }
    }
}

// A directory is opened before its kind is known, so refusing it includes closing it; after a
// failed open there is nothing to close.
TEST(InputFile, ADirectoryOrAFailedOpenYieldsNoFile)
{
    FakeSystem directory;
    directory.fileKind = FileKind::directory;
    EXPECT_FALSE(InputFile::open(directory, "TABLES.DBF"));
    EXPECT_EQ(directory.closeCount, 1);  // the directory is not left open

    FakeSystem missing;
    missing.openFails = true;
    EXPECT_FALSE(InputFile::open(missing, "MISSING.DBF"));
    EXPECT_EQ(missing.closeCount, 0);
}

TEST(InputFile, CloseYieldsWhetherTheSystemClosedIt)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        FakeSystem system;
        system.closeFails = fails;
        std::optional<InputFile> file = InputFile::open(system, "T.DBF");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->close(), !fails);
        // Checked while `file` still exists, so the one close counted comes from the call above
        // and not from the destructor.
        EXPECT_EQ(system.closeCount, 1);
    }
}

}  // namespace
}  // namespace kelvor
