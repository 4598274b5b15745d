/*
 * Checks the print that takes its format at run time and its values as a list of PrintArgument,
 * each made as a number, a text or a byte. The output gathers in a FakeOutput, whose text is then
 * compared whole.
 */
#include <string>

#include <gtest/gtest.h>

#include "print.hpp"
#include "support/fake_platform.hpp"

namespace kelvor {
namespace {

TEST(Print, PlaceholdersPadButNeverCut)
{
    using A = PrintArgument;
    // Every case passes exactly one argument. "%%" writes a single percent sign and uses none, so
    // the 1 given with "[100%%]" never shows.
    struct Case {
        std::string expected;
        std::string_view format;
        A argument;
    } const cases[] = {
        {"[   7]", "[%4d]", A::number(7)},
        {"[12345]", "[%4d]", A::number(12345)},
        {"[18446744073709551615]", "[%ld]", A::number(18446744073709551615ULL)},
        {"[0]", "[%ld]", A::number(0)},
        {"[00053]", "[%05u]", A::number(53)},
        {"[123456]", "[%05u]", A::number(123456)},
        {"[07]", "[%02u]", A::number(7)},
        {"[ 5]", "[%2u]", A::number(5)},
        {"[ab          ]", "[%-12s]", A::text("ab")},
        {"[abcdefghijklmn]", "[%-12s]", A::text("abcdefghijklmn")},
        {"[" + std::string(40, ' ') + "]", "[%-40s]", A::text("")},
        {"[" + std::string(33, '0') + "9]", "[%034u]", A::number(9)},
        {"[a b %d]", "[%s]", A::text("a b %d")},
        {std::string("[\0   ]", 6), "[%-4c]", A::byte(0)},
        {"[\xC4]", "[%c]", A::byte(0xC4)},
        {"[100%]", "[100%%]", A::number(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        testing::FakeOutput output;
        print(output, c.format, {c.argument});
        EXPECT_EQ(output.text, c.expected);
    }
}

TEST(Print, TakesTheArgumentsInOrder)
{
    testing::FakeOutput output;
    // One argument of each kind, so a value taken out of turn would change the text.
    print(output, "%s=%d, %c!", {PrintArgument::text("x"), PrintArgument::number(42), PrintArgument::byte('y')});
    EXPECT_EQ(output.text, "x=42, y!");
}

}  // namespace
}  // namespace kelvor
