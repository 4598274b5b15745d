// Writes the sample table PEOPLE.DBF and its memo file PEOPLE.DBT into the
// directory given as the only argument.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "table_bytes.hpp"

namespace {

using kelvor::tools::TableBytes;
using kelvor::tools::writeFile;

// peopleStructure() writes 875 and 53 into the header as literals of its own, so a change here has
// to be made there too.
constexpr std::uint32_t recordCount = 875;
constexpr std::uint16_t recordLength = 53;  // the deletion flag and 20 + 8 + 1 + 10 + 9 + 4
constexpr std::size_t memoBlockSize = 512;
constexpr std::uint8_t versionWithMemo = 0x83;

constexpr std::array firstNames{"Ada", "Bruno", "Clara", "Dmitri", "Edith", "Farid", "Greta", "Hugo",
                                "Ines", "Jonas", "Kaori", "Lars", "Mira", "Nils", "Olga", "Pavel",
                                "Quinn", "Rosa", "Sven", "Tilda", "Ugo", "Vera", "Wim", "Xenia", "Yann"};
constexpr std::array lastNames{"Almeida", "Berg", "Castell", "Dorn", "Engel", "Falk", "Grau",
                               "Holm",    "Iversen", "Jansen", "Kroll", "Lund", "Moser", "Nyberg", "Ortega"};

// Cuts as well as pads: a longer text loses its end, so the field keeps its width.
std::string fitted(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

// `width` is only a minimum: a short number gets blanks on its left, a longer one is not cut and
// makes the record too long, which stops main().
std::string numeric(double value, int width, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

// Block 0 is set aside from the start for the header, so the first memo gets block 1.
struct MemoFile {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(memoBlockSize, 0);

    // Appends one memo and yields the number of its first block.
    std::uint32_t add(const std::string& text)
    {
        const auto block = static_cast<std::uint32_t>(bytes.size() / memoBlockSize);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0x1A);
        bytes.push_back(0x1A);
        // Fills the last block with zeros, so that the next memo starts on a block boundary: the
        // first memo's 59 characters and two end marks take the file from 512 to 573 bytes,
        // rounded up to 1024.
        bytes.resize((bytes.size() + memoBlockSize - 1) / memoBlockSize * memoBlockSize, 0);
        const auto next = static_cast<std::uint32_t>(bytes.size() / memoBlockSize);
        // The header holds the number of the next free block, low byte first. It is brought up to
        // date after each memo, so `bytes` can be written out at any point.
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[i] = static_cast<std::uint8_t>(next >> (8 * i));
        }
        return block;
    }
};

// Everything follows from `n`, so each run yields the same bytes. A call may append to `memos`, so
// block numbers rise with the records only when `n` does.
std::string record(std::uint32_t n, MemoFile& memos)
{
    // The last name moves on once the first names are through: n = 26 gives "Bruno Berg". After 25
    // * 15 = 375 records the pairs repeat.
    const std::string name = std::string(firstNames[n % firstNames.size()]) + " " +
                             lastNames[(n / firstNames.size()) % lastNames.size()];
    char birthday[16];
    // Days stop at 28, so that the date exists in every month.
    std::snprintf(birthday, sizeof birthday, "%04u%02u%02u", 1930 + n % 60, 1 + n % 12, 1 + n % 28);
    const bool married = n % 3 != 0;

    // Ten blanks stand for no memo; every seventh record holds its memo's block number instead,
    // right-aligned in the same ten places.
    std::string notes(10, ' ');
    if (n % 7 == 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%10u",
                      memos.add(name + " joined in " + std::to_string(1960 + n % 31) + ". Record " +
                                std::to_string(n + 1) + " of the sample table.\r\n"));
        notes = number;
    }

    // For n = 49: deleted, salary 1200 + 28031 / 4 = 8207.75, rating 9.8. The salary stays below
    // 23700, within its nine places.
    return std::string(n % 50 == 49 ? "*" : " ") + fitted(name, 20) + birthday + (married ? "T" : "F") + notes +
           numeric(1200.0 + (n * 7919 % 90000) / 4.0, 9, 2) + numeric((n % 50) / 5.0, 4, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample DIRECTORY\n");
        return 2;
    }
    TableBytes table = kelvor::tools::peopleStructure(versionWithMemo);
    MemoFile memos;
    for (std::uint32_t n = 0; n < recordCount; ++n) {
        const std::string bytes = record(n, memos);
        // Records are found by their length alone, so one of another size would shift all that
        // follow. Nothing has been written to disk yet at this point.
        if (bytes.size() != recordLength) {
            std::fprintf(stderr, "make_sample: record %u is %zu bytes long\n", n + 1, bytes.size());
            return 1;
        }
        table.raw(bytes);
    }
    table.raw("\x1A");

    const std::string directory = argv[1];
    if (!writeFile(directory + "/PEOPLE.DBF", table.bytes()) || !writeFile(directory + "/PEOPLE.DBT", memos.bytes)) {
        std::fprintf(stderr, "make_sample: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
