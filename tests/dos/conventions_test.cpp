// The DOS program's own command-tail splitting and text stream, run here.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/conventions.hpp"

namespace kelvor {
namespace {

TEST(SplitCommandTail, BlanksSeparateQuotesGroupAndNothingElseIsSpecial)
{
    struct Case {
        std::string tail;
        std::vector<std::string> arguments;
    } const cases[] = {
        {"", {}},
        {" \t ", {}},
        {" PEOPLE.DBF", {"PEOPLE.DBF"}},
        {"\tA  B\t\tC ", {"A", "B", "C"}},
        {" \"A B\"", {"A B"}},
        {" \"A\tB\" C", {"A\tB", "C"}},
        {" A\"B C\"D", {"AB CD"}},
        {" \"\"", {""}},
        {" X \"\" Y", {"X", "", "Y"}},
        {" \"\"\"\"", {""}},
        {" *.DBF PEOPLE.DB? %PATH%", {"*.DBF", "PEOPLE.DB?", "%PATH%"}},
        {" C:\\SUB\\..\\T.DBF /S", {"C:\\SUB\\..\\T.DBF", "/S"}},
        {" \"OPEN TO THE END ", {"OPEN TO THE END "}},
        {" \xC4\xE5\xFF", {"\xC4\xE5\xFF"}},
        {std::string(127, 'T'), {std::string(127, 'T')}},
        {" A B C D E F G H I J K L M N O P Q R S T U V W X Y Z 1 2 3 4 5 6 7 8 9 a b c d e f g h i j k l m n o p q r s t u v w x y z !",
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
          "W", "X", "Y", "Z", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f", "g", "h", "i",
          "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        // Storage that holds no zero byte of its own: every argument's
        // terminator is the split's, the last one's included. A tail of the
        // most a command tail holds fills it to its last byte.
        std::array<char, 128> storage;
        storage.fill('#');
        std::array<const char*, 64> arguments{};
        const std::size_t count = splitCommandTail(c.tail, {storage.data(), c.tail.size() + 1}, arguments);
        ASSERT_EQ(count, c.arguments.size());
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(std::string(arguments[i]), c.arguments[i]);
        }
    }
}

TEST(SplitCommandTail, CountsArgumentsBeyondTheRoomItKeeps)
{
    const std::string tail = " A B C D E";
    std::array<char, 128> storage{};
    std::array<const char*, 3> arguments{};
    EXPECT_EQ(splitCommandTail(tail, storage, arguments), 5U);
    EXPECT_EQ(std::string(arguments[2]), "C");
}

// A handle that takes at most `piece` bytes a request and fails the
// request numbered `failing`, counted from 1.
struct FakeHandle {
    std::string received;
    std::size_t piece = 1000;
    std::optional<int> failing;
    int requests = 0;
};
FakeHandle handle;

std::ptrdiff_t writeToFake(int, std::string_view bytes)
{
    if (++handle.requests == handle.failing) {
        return -1;
    }
    const std::size_t count = bytes.size() < handle.piece ? bytes.size() : handle.piece;
    handle.received.append(bytes.substr(0, count));
    return static_cast<std::ptrdiff_t>(count);
}

std::string lineEnds(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "\r\n";
    }
    return text;
}

TEST(WriteAsText, EachLineEndGoesOutAs0D0AAndEveryOtherByteAsItIs)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t piece;
        std::optional<int> failing;
        std::string received;
        std::ptrdiff_t taken;
    } const cases[] = {
        {"lines", "AB\nCD\n", 1000, {}, "AB\r\nCD\r\n", 6},
        {"0x1A and 0x0D stay as they are", "\x1A\r\n\xC4", 1000, {}, "\x1A\r\r\n\xC4", 4},
        {"many lines, in several requests", std::string(300, '\n'), 1000, {}, lineEnds(300), 300},
        // The 0x0D went out but not the 0x0A: the 0x0A alone, not the pair again.
        {"a short count inside a line end", "AB\nCD", 3, {}, "AB\r\n", 3},
        {"a short count inside a line end, then a failure", "AB\nCD", 3, 2, "AB\r", 2},
        {"a short count before a line end", "AB\nCD", 2, {}, "AB", 2},
        {"a short count after a line end", "AB\nCD", 5, {}, "AB\r\nC", 4},
        {"the first request fails", "AB\n", 1000, 1, "", -1},
        // The first request carries as many line ends as its 256 bytes hold.
        {"a later request fails", std::string(200, '\n'), 1000, 2, lineEnds(128), 128},
        // A line end whose 0x0D would be the 256th byte goes in the next request whole.
        {"a line end at the end of a request", std::string(255, 'x') + "\ny", 1000, {},
         std::string(255, 'x') + "\r\ny", 257},
        {"the request that the line end went to fails", std::string(255, 'x') + "\ny", 1000, 2, std::string(255, 'x'),
         255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        handle = {.piece = c.piece, .failing = c.failing};
        EXPECT_EQ(writeAsText(1, c.bytes, writeToFake), c.taken);
        EXPECT_EQ(handle.received, c.received);
    }
}

}  // namespace
}  // namespace kelvor
