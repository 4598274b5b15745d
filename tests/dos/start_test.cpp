// The DOS start-up's reading of the command tail, run here on tails in
// storage of exactly their size, where the sanitizers and valgrind see a
// byte read past the tail or written past the arguments' room.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
int kelvorSplitCommandTail(const unsigned char* commandTail);
extern const char* kelvorArgumentVector[];
}

namespace kelvor {
namespace {

// The arguments that the start-up made, after the program's empty name.
std::vector<std::string> splitArguments(const std::string& tail, unsigned lengthByte)
{
    // The length byte, then the tail's bytes: on the heap alone, so that a
    // read past them is seen.
    const std::size_t size = 1 + tail.size();
    auto storage = std::make_unique<unsigned char[]>(size);
    storage[0] = static_cast<unsigned char>(lengthByte);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        storage[1 + i] = static_cast<unsigned char>(tail[i]);
    }
    const int argc = kelvorSplitCommandTail(storage.get());
    EXPECT_GE(argc, 1);
    EXPECT_EQ(std::string(kelvorArgumentVector[0]), "");
    EXPECT_EQ(kelvorArgumentVector[argc], nullptr);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(kelvorArgumentVector[i]);
    }
    return arguments;
}

// Every length a tail can have: one word as long as the tail, a word at
// every other byte (64 of them at 127 bytes, as many as the start-up
// keeps), and a word between blanks.
TEST(CommandTail, EveryLengthFromNoneToTheWholeRoom)
{
    for (std::size_t length = 0; length <= 127; ++length) {
        SCOPED_TRACE("a tail of " + std::to_string(length) + " bytes");
        const std::string word(length, 'T');
        EXPECT_EQ(splitArguments(word, static_cast<unsigned>(length)),
                  length == 0 ? std::vector<std::string>{} : std::vector<std::string>{word});

        std::string pairs;
        std::vector<std::string> letters;
        for (std::size_t i = 0; i < length; ++i) {
            pairs += i % 2 == 0 ? static_cast<char>('A' + i / 2 % 26) : ' ';
            if (i % 2 == 0) {
                letters.emplace_back(1, pairs.back());
            }
        }
        EXPECT_EQ(splitArguments(pairs, static_cast<unsigned>(length)), letters);

        // A blank, the word, a tab.
        std::string blanks(length, 'W');
        if (length > 0) {
            blanks.front() = ' ';
            blanks.back() = length > 1 ? '\t' : ' ';
        }
        EXPECT_EQ(splitArguments(blanks, static_cast<unsigned>(length)),
                  length <= 2 ? std::vector<std::string>{} : std::vector<std::string>{std::string(length - 2, 'W')});
    }
}

// A length byte beyond the room is held to the 127 bytes of the tail, which
// is all that the storage holds; one within it ends the tail there, and a
// 0x0D within the count ends it sooner.
TEST(CommandTail, ALengthBeyondTheRoomIsHeldToItAndACarriageReturnEndsTheTail)
{
    const std::string whole(127, 'T');
    for (const unsigned lengthByte : {128U, 200U, 255U}) {
        SCOPED_TRACE(lengthByte);
        EXPECT_EQ(splitArguments(whole, lengthByte), std::vector<std::string>{whole});
    }
    EXPECT_EQ(splitArguments(" A.DBF\r B", 9), std::vector<std::string>{"A.DBF"});
    EXPECT_EQ(splitArguments(" A.DBF B", 4), std::vector<std::string>{"A.D"});
    EXPECT_EQ(splitArguments("\r" + std::string(126, 'X'), 255), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvor
