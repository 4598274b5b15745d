// The DOS program's own C library functions, run here.

#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "dos/runtime.hpp"

namespace kelvor::dos {
namespace {

TEST(DosRuntime, CopiesFindsAndMeasures)
{
    // The explicit count of 13 keeps the 0x00 at index 10 inside the string; without it the text
    // would end there, after ten bytes.
    const std::string source("ABCDEFGHIJ\x00\xFF" "K", 13);
    std::string target(16, '.');
    // Thirteen bytes from offset 2 fill indexes 2 to 14 of the 16, so the dots left at 0, 1 and 15
    // show a write outside the range.
    copyBytes(reinterpret_cast<unsigned char*>(target.data()) + 2, reinterpret_cast<const unsigned char*>(source.data()),
              source.size());
    EXPECT_EQ(target, ".." + source + ".");
    copyBytes(reinterpret_cast<unsigned char*>(target.data()), reinterpret_cast<const unsigned char*>(source.data()), 0);
    EXPECT_EQ(target, ".." + source + ".");

    const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
    struct Case {
        unsigned char value;
        std::size_t count;
        // The count bounds the search: K is at index 12, so a count of 12 misses it and 13 finds
        // it.
        std::ptrdiff_t found;  // -1: none
    } const finds[] = {{'A', 13, 0}, {'J', 13, 9}, {0x00, 13, 10}, {0xFF, 13, 11}, {'K', 12, -1}, {'K', 13, 12},
                       {'A', 0, -1}, {'Z', 13, -1}};
    for (const Case& c : finds) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.count));
        const unsigned char* at = findByte(bytes, c.value, c.count);
        EXPECT_EQ(at == nullptr ? -1 : at - bytes, c.found);
    }

    EXPECT_EQ(textLength(""), 0U);
    EXPECT_EQ(textLength("PEOPLE.DBF"), 10U);
    // Bytes above 0x7F count one each, and the first zero byte ends the text.
    EXPECT_EQ(textLength("\xC4\xC4\0after"), 2U);
}

TEST(DosRuntime, DividesSixtyFourBitNumbers)
{
    // Divisors lie on both sides of 32 bits, and quotients too: 0xFFFFFFFF00000000 / 0xFFFFFFFF is
    // 0x100000000, remainder 0. No divisor is 0, since the host's own / and % give the expected
    // values.
    struct Case {
        std::uint64_t dividend;
        std::uint64_t divisor;
    } const cases[] = {
        {0, 1},
        {9, 10},
        {10, 10},
        {65535, 10},
        {0xFFFFFFFF, 10},
        {0x100000000, 10},
        {0x123456789ABCDEF0, 10},
        {UINT64_MAX, 10},
        {UINT64_MAX, 1},
        {UINT64_MAX, UINT64_MAX},
        {UINT64_MAX - 1, UINT64_MAX},
        {0x123456789ABCDEF0, 0x100000000},
        {0x123456789ABCDEF0, 0x123456789},
        {0xFFFFFFFF00000000, 0xFFFFFFFF},
        {0x8000000000000000, 0x8000000000000001},
        {1000000000000000000, 1000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dividend) + " / " + std::to_string(c.divisor));
        std::uint64_t remainder = 0;
        EXPECT_EQ(divide(c.dividend, c.divisor, &remainder), c.dividend / c.divisor);
        EXPECT_EQ(remainder, c.dividend % c.divisor);
        // A caller that wants the quotient alone may pass null for the remainder.
        EXPECT_EQ(divide(c.dividend, c.divisor, nullptr), c.dividend / c.divisor);
    }
}

}  // namespace
}  // namespace kelvor::dos
