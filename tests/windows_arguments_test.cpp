// The Windows program's conversion of its wide arguments into UTF-8, run
// here, where the sanitizers and valgrind watch every byte it writes.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run.hpp"
#include "support/fake_system.hpp"
#include "support/program.hpp"
#include "table_bytes.hpp"
#include "windows/arguments.hpp"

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

// Compared as numbers: valgrind takes the C library's wide comparison, which
// reads whole words, for a read past a string's end.
std::vector<unsigned> codeUnits(const std::wstring& text)
{
    // Iterators do not convert to unsigned, so these braces choose the range constructor and not a
    // list of two elements.
    return {text.begin(), text.end()};
}

// Takes narrow and wide strings alike, so the long case can repeat its UTF-16 units and their
// UTF-8 bytes the same number of times.
template <typename Text>
Text repeated(const Text& piece, std::size_t times)
{
    Text text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// An argument, shown and carried: `carried` is empty where the two agree.
struct Case {
    const char* what;
    std::vector<std::wstring> arguments;
    std::vector<std::string> shown;
    std::vector<std::string> carried;
};

// Both directions use these rows, so a row must hold for the conversion to UTF-8 and for the way
// back. The pair D83D DCC1 stands for 0x10000 + 0x3D * 0x400 + 0xC1 = 0x1F4C1, in UTF-8 F0 9F 93
// 81. A lone D800 is shown as EF BF BD, the replacement character, but carried as ED A0 80, the
// three-byte pattern filled with its own bits.
const Case cases[] = {
    {"no argument", {}, {}},
    {"one ASCII path", {L"PEOPLE.DBF"}, {"PEOPLE.DBF"}},
    {"empty arguments among others", {L"", L"A", L""}, {"", "A", ""}},
    {"two and three bytes", {units({0x44, 0x61, 0x6E, 0x456, 0x2E}), units({0x8868, 0x683C})},
     {"Dan\xD1\x96.", "\xE8\xA1\xA8\xE6\xA0\xBC"}},
    {"each length at its ends",
     {units({0x01, 0x7F}), units({0x80, 0x7FF}), units({0x800, 0xD7FF, 0xE000, 0xFFFF}),
      units({0xD800, 0xDC00, 0xDBFF, 0xDFFF})},
     {"\x01\x7F", "\xC2\x80\xDF\xBF", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
      "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"}},
    {"a surrogate pair", {units({0xD83D, 0xDCC1, 0x41})}, {"\xF0\x9F\x93\x81" "A"}},
    {"a high surrogate alone, then a letter", {units({0xD800, 0x41})}, {"\xEF\xBF\xBD" "A"}, {"\xED\xA0\x80" "A"}},
    {"a high surrogate at the end", {units({0x41, 0xDBFF})}, {"A\xEF\xBF\xBD"}, {"A\xED\xAF\xBF"}},
    {"a low surrogate alone, and a low before a high", {units({0xDC00}), units({0xDFFF, 0xD800})},
     {"\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"}, {"\xED\xB0\x80", "\xED\xBF\xBF\xED\xA0\x80"}},
    {"two high surrogates, then a pair", {units({0xD800, 0xD801, 0xDC37})}, {"\xEF\xBF\xBD\xF0\x90\x90\xB7"},
     {"\xED\xA0\x80\xF0\x90\x90\xB7"}},
    {"a long non-ASCII name", {repeated(units({0x414, 0x430, 0x43D, 0x456}), 31) + L".DBF"},
     {repeated(std::string("\xD0\x94\xD0\xB0\xD0\xBD\xD1\x96"), 31) + ".DBF"}},
    {"many arguments, the longest last", {L"1", L"22", L"333", repeated(std::wstring(L"4"), 300)},
     {"1", "22", "333", std::string(300, '4')}},
    {"a hundred arguments", std::vector<std::wstring>(100, L"\x20AC"), std::vector<std::string>(100, "\xE2\x82\xAC")},
};

// The pointers lead into the strings of `arguments`, which must outlive the result and stay
// unchanged. No null pointer is added at the end.
std::vector<const wchar_t*> pointersOf(const std::vector<std::wstring>& arguments)
{
    std::vector<const wchar_t*> wide;
    for (const std::wstring& argument : arguments) {
        wide.push_back(argument.c_str());
    }
    return wide;
}

TEST(Utf8Arguments, EachArgumentWholeInStorageOfExactlyItsSize)
{
    for (const Case& c : cases) {
        for (const UnpairedSurrogate surrogates : {UnpairedSurrogate::asReplacement, UnpairedSurrogate::asItself}) {
            const bool carried = surrogates == UnpairedSurrogate::asItself;
            SCOPED_TRACE(std::string(c.what) + (carried ? ", carried" : ", shown"));
            // An empty `carried` list falls back to the shown texts. The row without arguments
            // comes this way too, and both its lists are empty.
            const std::vector<std::string>& expected = carried && !c.carried.empty() ? c.carried : c.shown;
            const std::vector<const wchar_t*> wide = pointersOf(c.arguments);
            // The size is asked for without naming the mode. One answer fits both, because the
            // replacement character and a surrogate's own form each take three bytes.
            const Utf8ArgumentsSize size = utf8ArgumentsSize(wide);
            std::size_t textBytes = 0;
            for (const std::string& argument : expected) {
                // Each text has its final zero, so "", "A", "" need 1 + 2 + 1 = 4 bytes.
                textBytes += argument.size() + 1;
            }
            // One pointer more than there are arguments, so even an empty command line needs
            // storage for one.
            EXPECT_EQ(size.pointers, c.arguments.size() + 1);
            EXPECT_EQ(size.textBytes, textBytes);

            // Storage of exactly the size asked for, each on the heap alone,
            // so that a byte written past either end is seen.
            auto pointers = std::make_unique<const char*[]>(size.pointers);
            auto text = std::make_unique<char[]>(size.textBytes);
            const std::span<const char* const> converted =
                toUtf8Arguments(wide, {pointers.get(), size.pointers}, {text.get(), size.textBytes}, surrogates);
            // A wrong count must stop the test here, before the loop indexes the span.
            ASSERT_EQ(converted.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(std::string(converted[i]), expected[i]) << "argument " << i;
            }
            // The closing null pointer lies outside the returned span, as argv[argc] lies beyond
            // argc, so it is looked up in the storage itself.
            EXPECT_EQ(pointers[c.arguments.size()], nullptr);
        }
    }
}

// The name as carried gives back every wide name exactly, a surrogate
// without its pair included; the name shown gives back the system's own
// conversion.
TEST(WideName, ComesBackFromTheNameCarriedAndFromTheNameShown)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < c.arguments.size(); ++i) {
            const std::string& carried = c.carried.empty() ? c.shown[i] : c.carried[i];
            const std::size_t units = wideNameUnits(carried.c_str());
            // The count is in UTF-16 units and includes the final zero: "PEOPLE.DBF" takes 11. It
            // has to be right before it is used to size the buffer.
            ASSERT_EQ(units, c.arguments[i].size() + 1) << "argument " << i;
            auto name = std::make_unique<wchar_t[]>(units);
            toWideName(carried.c_str(), {name.get(), units});
            // The explicit length keeps a stray zero inside the name from ending the comparison
            // early.
            EXPECT_EQ(codeUnits(std::wstring(name.get(), units - 1)), codeUnits(c.arguments[i])) << "argument " << i;
            EXPECT_EQ(name[units - 1], L'\0');
        }
    }
    // The shown name has lost which surrogate stood there, so the way back gives 0xFFFD. With the
    // letter and the final zero that makes 3 units.
    const char* const shown = "A\xEF\xBF\xBD";
    auto name = std::make_unique<wchar_t[]>(wideNameUnits(shown));
    toWideName(shown, {name.get(), 3});
    EXPECT_EQ(codeUnits(name.get()), (std::vector<unsigned>{0x41, 0xFFFD}));
}

TEST(WideName, RefusesBytesThatAreNoName)
{
    for (const char* bytes : {"\x80", "A\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80",
                              "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xF8\x90\x80\x80", "\xFF",
                              "\xC3", "A\xE2\x82", "\xF0\x9F\x93", "\xE2\x82" "A",
                              // A lead byte where a continuation byte belongs.
                              "\xC3\xC3", "A\xE2\xE2\x82", "\xF0\x9F\xF0\x80"}) {
        SCOPED_TRACE(test::hexDump(bytes));
        EXPECT_EQ(wideNameUnits(bytes), 0U);
    }
}

// The run opens an argument by its name as carried and shows it as shown;
// any other name goes to the system as it is.
TEST(CarriedArgumentNames, OpensTheArgumentByItsNameAsCarried)
{
    // The lone 0xD800 makes the shown and the carried name differ; with plain letters the test
    // could not tell which of them was opened.
    const std::wstring argument = units({0x41, 0xD800, 0x2E, 0x44, 0x42, 0x46});
    const std::vector<const wchar_t*> wide{argument.c_str()};
    const Utf8ArgumentsSize size = utf8ArgumentsSize(wide);
    // Both conversions share these buffers: the shown names fill the first half and the carried
    // names the second. The buffers must stay alive and unmoved while the spans are in use.
    std::vector<const char*> pointers(2 * size.pointers);
    std::vector<char> text(2 * size.textBytes);
    const auto shown = toUtf8Arguments(wide, {pointers.data(), size.pointers}, {text.data(), size.textBytes},
                                       UnpairedSurrogate::asReplacement);
    const auto carried =
        toUtf8Arguments(wide, {pointers.data() + size.pointers, size.pointers},
                        {text.data() + size.textBytes, size.textBytes}, UnpairedSurrogate::asItself);

    test::FakeSystem system{tools::peopleStructure().bytes()};
    CarriedArgumentNames names{system, shown, carried};
    EXPECT_EQ(runProcess(shown, names), 0);
    EXPECT_EQ(system.openedPaths, std::vector<std::string>{"A\xED\xA0\x80.DBF"});
    EXPECT_TRUE(system.output.starts_with("Structure for database : A\xEF\xBF\xBD.DBF\n")) << system.output;

    static_cast<void>(names.open("OTHER.DBF"));
    // The copy has the same text at another address and must reach the system unchanged. An
    // argument is thus known by its pointer, not by its characters.
    const std::string copy = shown[0];
    static_cast<void>(names.open(copy.c_str()));
    EXPECT_EQ(system.openedPaths,
              (std::vector<std::string>{"A\xED\xA0\x80.DBF", "OTHER.DBF", "A\xEF\xBF\xBD.DBF"}));
}

}  // namespace
}  // namespace kelvor
