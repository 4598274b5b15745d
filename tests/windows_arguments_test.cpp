// The Windows program's conversion of its wide arguments into UTF-8, run
// here, where the sanitizers and valgrind watch every byte it writes.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows_arguments.hpp"

namespace kelvor {
namespace {

// UTF-16 code units, one to a wchar_t as on Windows.
std::wstring units(std::initializer_list<unsigned> codeUnits)
{
    std::wstring text;
    for (const unsigned unit : codeUnits) {
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

template <typename Text>
Text repeated(const Text& piece, std::size_t times)
{
    Text text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(Utf8Arguments, EachArgumentWholeInStorageOfExactlyItsSize)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> arguments;
        std::vector<std::string> expected;
    } const cases[] = {
        {"no argument", {}, {}},
        {"one ASCII path", {L"PEOPLE.DBF"}, {"PEOPLE.DBF"}},
        {"empty arguments among others", {L"", L"A", L""}, {"", "A", ""}},
        {"two and three bytes", {units({0x44, 0x61, 0x6E, 0x456, 0x2E}), units({0x8868, 0x683C})},
         {"Dan\xD1\x96.", "\xE8\xA1\xA8\xE6\xA0\xBC"}},
        {"the last of each length", {units({0x7F, 0x7FF, 0xFFFF})}, {"\x7F\xDF\xBF\xEF\xBF\xBF"}},
        {"a surrogate pair", {units({0xD83D, 0xDCC1, 0x41})}, {"\xF0\x9F\x93\x81" "A"}},
        {"the highest pair", {units({0xDBFF, 0xDFFF})}, {"\xF4\x8F\xBF\xBF"}},
        {"a high surrogate alone, then a letter", {units({0xD800, 0x41})}, {"\xEF\xBF\xBD" "A"}},
        {"a high surrogate at the end", {units({0x41, 0xDBFF})}, {"A\xEF\xBF\xBD"}},
        {"a low surrogate alone", {units({0xDC00}), units({0xDFFF, 0xD800})},
         {"\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"a long non-ASCII name", {repeated(units({0x414, 0x430, 0x43D, 0x456}), 31) + L".DBF"},
         {repeated(std::string("\xD0\x94\xD0\xB0\xD0\xBD\xD1\x96"), 31) + ".DBF"}},
        {"many arguments, the longest last", {L"1", L"22", L"333", repeated(std::wstring(L"4"), 300)},
         {"1", "22", "333", std::string(300, '4')}},
        {"a hundred arguments", std::vector<std::wstring>(100, L"\x20AC"),
         std::vector<std::string>(100, "\xE2\x82\xAC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const wchar_t*> wide;
        for (const std::wstring& argument : c.arguments) {
            wide.push_back(argument.c_str());
        }
        const Utf8ArgumentsSize size = utf8ArgumentsSize(wide);
        std::size_t textBytes = 0;
        for (const std::string& argument : c.expected) {
            textBytes += argument.size() + 1;
        }
        EXPECT_EQ(size.pointers, c.arguments.size() + 1);
        EXPECT_EQ(size.textBytes, textBytes);

        // Storage of exactly the size asked for, each on the heap alone, so
        // that a byte written past either end is seen.
        auto pointers = std::make_unique<const char*[]>(size.pointers);
        auto text = std::make_unique<char[]>(size.textBytes);
        const std::span<const char* const> converted =
            toUtf8Arguments(wide, {pointers.get(), size.pointers}, {text.get(), size.textBytes});
        ASSERT_EQ(converted.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(std::string(converted[i]), c.expected[i]) << "argument " << i;
        }
        EXPECT_EQ(pointers[c.arguments.size()], nullptr);
    }
}

}  // namespace
}  // namespace kelvor
