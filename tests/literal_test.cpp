/*
 * Checks what print writes for formats given as literals: padding, values wider than their
 * placeholder, and several placeholders in one call. Each case pairs the expected text with a
 * small function that makes the call, and the loop runs it on a fresh CapturedOutput.
 */
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "literal.hpp"
#include "support/fake_system.hpp"

namespace kelvor {
namespace {

TEST(Literal, PlaceholdersPadButNeverCut)
{
    // The calls are wrapped in functions because the literal is checked against its value types
    // when compiled, so format and value cannot sit in the table as plain data. In "%034u" the
    // first 0 asks for zeros and 34 is the width: 33 zeros and the 9. The case with '\0' gives its
    // length, 6, to keep the NUL.
    struct Case {
        std::string expected;
        std::function<void(OutputStream&)> print;
    } const cases[] = {
        {"[   7]", [](OutputStream& o) { print(o, "[%4d]", 7U); }},
        {"[12345]", [](OutputStream& o) { print(o, "[%4d]", 12345U); }},
        {"[18446744073709551615]", [](OutputStream& o) { print(o, "[%ld]", UINT64_MAX); }},
        {"[0]", [](OutputStream& o) { print(o, "[%ld]", 0U); }},
        {"[00053]", [](OutputStream& o) { print(o, "[%05u]", std::uint16_t{53}); }},
        {"[123456]", [](OutputStream& o) { print(o, "[%05u]", 123456U); }},
        {"[07]", [](OutputStream& o) { print(o, "[%02u]", std::uint8_t{7}); }},
        {"[255]", [](OutputStream& o) { print(o, "[%02u]", std::uint8_t{255}); }},
        {"[ 5]", [](OutputStream& o) { print(o, "[%2u]", std::uint8_t{5}); }},
        {"[ab          ]", [](OutputStream& o) { print(o, "[%-12s]", "ab"); }},
        {"[abcdefghijklmn]", [](OutputStream& o) { print(o, "[%-12s]", "abcdefghijklmn"); }},
        {"[" + std::string(40, ' ') + "]", [](OutputStream& o) { print(o, "[%-40s]", ""); }},
        {"[" + std::string(33, '0') + "9]", [](OutputStream& o) { print(o, "[%034u]", 9U); }},
        // A 9 inside a width is a digit like any other.
        {"[" + std::string(18, ' ') + "7]", [](OutputStream& o) { print(o, "[%19d]", 7U); }},
        {"[7" + std::string(89, ' ') + "]", [](OutputStream& o) { print(o, "[%-90s]", "7"); }},
        {"[a b %d]", [](OutputStream& o) { print(o, "[%s]", std::string_view("a b %d")); }},
        {std::string("[\0   ]", 6), [](OutputStream& o) { print(o, "[%-4c]", '\0'); }},
        {"[\xC4]", [](OutputStream& o) { print(o, "[%c]", '\xC4'); }},
        {"x=42, y!", [](OutputStream& o) { print(o, "%s=%d, %c!", "x", 42U, 'y'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new capture for each case keeps earlier text out of the comparison.
        test::CapturedOutput output;
        c.print(output.stream);
        EXPECT_EQ(output.text(), c.expected);
    }
}

}  // namespace
}  // namespace kelvor
