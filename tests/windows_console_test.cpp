// The Windows console build, run under Wine: the same texts with the
// console's line ends, and the command line as the C runtime splits it.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program.hpp"
#include "support/table_bytes.hpp"

namespace kelvor::testing {
namespace {

// Puts \r before each \n, even one inside a field name: "A\nB" is expected as A\r\nB. The expected
// texts are therefore written with bare \n.
std::string withConsoleLineEnds(const std::string& text)
{
    std::string converted;
    for (const char byte : text) {
        if (byte == '\n') {
            converted += '\r';
        }
        converted += byte;
    }
    return converted;
}

// The Wine prefix is set up once and shared by the tests of the suite. An empty binary_ is the
// sign that the setup did not take place, and SetUp then skips the test.
class WindowsConsole : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* binary = std::getenv("KELVOR_WINDOWS_BINARY");
        if (binary == nullptr || *binary == '\0' || !onPath("wine")) {
            return;
        }
        binary_ = binary;
        // Wine keeps its registry and drives under WINEPREFIX, so a scratch directory leaves the
        // user's own prefix alone.
        prefix_ = new ScratchDirectory;
        ::setenv("WINEPREFIX", prefix_->path().c_str(), 1);
        ::setenv("WINEDEBUG", "-all", 1);
        // No installers for .NET or the HTML engine: a console program needs neither.
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        // Creates the prefix ahead of the tests. Otherwise the first program run would do it, and
        // messages from that could end up in the error output, which the test expects to be empty.
        static_cast<void>(runProgram({"wineboot", "-i"}));
    }

    static void TearDownTestSuite()
    {
        static_cast<void>(runProgram({"wineserver", "-k"}));
        delete prefix_;
        prefix_ = nullptr;
    }

    void SetUp() override
    {
        if (binary_.empty()) {
            GTEST_SKIP() << "set KELVOR_WINDOWS_BINARY to the cross-built kelvor.exe, with wine installed";
        }
    }

    // The program runs inside `directory`, so the cases can use bare file names, and the texts
    // expected to repeat a name stay free of scratch paths.
    static ProgramRun runKelvor(const std::vector<std::string>& arguments, const std::string& directory)
    {
        std::vector<std::string> command{"wine", binary_};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProgram(command, {.workingDirectory = directory});
    }

    static inline std::string binary_;
    static inline ScratchDirectory* prefix_ = nullptr;
};

TEST_F(WindowsConsole, WritesTheTextsWithConsoleLineEnds)
{
    const ScratchDirectory directory;
    directory.write("PEOPLE.DBF", peopleStructure().bytes());
    // The space checks that the name arrives as one argument, and %s that it is printed as text
    // and not taken as a format.
    directory.write("MY TABLE 100%s.DBF", TableBytes().header(124, 1, 2, 0, 1).field("A\nB", 'C', 1).bytes());
    // One byte short of a whole header, for the read error case.
    directory.write("SHORT.DBF", std::vector<std::uint8_t>(31, 0x1A));
    const std::string golden = readWholeFile(std::string(KELVOR_SOURCE_DIR) + "/tests/golden/PEOPLE.txt");
    const std::string banner = "Kelvor v3.1 Quarvel for DOS\n"
                               "Lists the structure of a DBF table: records, date of update, fields.\n" +
                               std::string(50, '\xC4') + "\n\nSyntax: KELVOR <database> <switch>\n";
    // Three files in the directory match *.DBF, yet that case expects an error naming the pattern
    // itself, so it must reach the program unexpanded. The year byte 124 is printed as it stands,
    // without a century: 01/02/124.
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        int status;
    } const cases[] = {
        {{"PEOPLE.DBF"}, golden, 0},
        {{}, banner, 1},
        {{"PEOPLE.DBF", "/S"}, banner, 1},
        // An empty quoted argument is still an argument.
        {{""}, "Kelvor v3.03 QVL Error Opening !\n", 1},
        {{"MISSING.DBF"}, "Kelvor v3.03 QVL Error Opening MISSING.DBF!\n", 1},
        {{"*.DBF"}, "Kelvor v3.03 QVL Error Opening *.DBF!\n", 1},
        {{"SHORT.DBF"}, "Kelvor v3.03 QVL Read Error!\n", 1},
        {{"MY TABLE 100%s.DBF"},
         "Structure for database : MY TABLE 100%s.DBF\n"
         "Number of data records : 0\n"
         "Date of last update    : 01/02/124\n"
         "Field  Field Name  Type       Width    Dec\n"
         "    1  A\nB         Character      1\n"
         "** Total **                   00001\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments[0]);
        const ProgramRun run = runKelvor(c.arguments, directory.path());
        const std::string expected = withConsoleLineEnds(c.output);
        // The dumps make \r and bytes outside ASCII visible, which a plain text difference could
        // hide.
        EXPECT_EQ(run.output, expected) << "output:" << hexDump(run.output) << "\nexpected:" << hexDump(expected);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, c.status);
    }
}

}  // namespace
}  // namespace kelvor::testing
