// Feeds arbitrary bytes as the table file through the real run sequence and
// checks the output against the listing rules, rebuilt here by plain string
// work, without printf.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "run.hpp"
#include "support/fake_platform.hpp"

namespace {

using kelvor::ExitStatus;
using kelvor::testing::FakeFiles;
using kelvor::testing::FakeOutput;

constexpr const char* path = "FUZZ.DBF";

std::string decimal(std::uint64_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::string padded(std::uint64_t value, std::size_t width, char fill = ' ')
{
    const std::string digits = decimal(value);
    return digits.size() >= width ? digits : std::string(width - digits.size(), fill) + digits;
}

std::string typeColumns(std::uint8_t type)
{
    switch (type) {
    case 'C': return "Character   ";
    case 'D': return "Date        ";
    case 'L': return "Logical     ";
    case 'M': return "Memo        ";
    case 'N': return "Numeric     ";
    default: return std::string(1, static_cast<char>(type)) + std::string(11, ' ');
    }
}

std::string fieldLine(std::uint64_t ordinal, const std::uint8_t* block)
{
    std::string name;
    for (std::size_t i = 0; i < 11 && block[i] != 0; ++i) {
        name.push_back(static_cast<char>(block[i]));
    }
    const std::uint8_t type = block[11];
    std::string line = " " + padded(ordinal, 4) + "  " + name + std::string(12 - name.size(), ' ') + typeColumns(type);
    if (type == 'N') {
        line += padded(block[16], 4) + "    " + padded(block[17], 3);
    } else {
        line += padded(block[16] + 256U * block[17], 4);
    }
    return line + "\n";
}

struct Expected {
    std::string text;
    // Where each field line starts: a name may hold a 0x0A byte, so the
    // output cannot simply be split at line ends.
    std::vector<std::size_t> fieldLineStarts;
};

Expected expectedOutput(const std::uint8_t* data, std::size_t size)
{
    if (size < 32) {
        return {"Kelvor v3.03 QVL Read Error!\n", {}};
    }
    const std::uint32_t recordCount = data[4] + 256U * data[5] + 65536U * data[6] + 16777216U * data[7];
    std::string listing = std::string("Structure for database : ") + path + "\n" +
                          "Number of data records : " + decimal(recordCount) + "\n" +
                          "Date of last update    : " + padded(data[2], 2, '0') + "/" + padded(data[3], 2, '0') + "/" +
                          padded(data[1], 2) + "\n" + "Field  Field Name  Type       Width    Dec\n";
    std::vector<std::size_t> starts;
    std::uint64_t ordinal = 0;
    for (std::size_t offset = 32; offset + 32 <= size && data[offset] != 0x0D; offset += 32) {
        starts.push_back(listing.size());
        listing += fieldLine(++ordinal, data + offset);
    }
    listing += "** Total **" + std::string(19, ' ') + padded(data[10] + 256U * data[11], 5, '0') + "\n";
    return {listing, starts};
}

// The columns hold while the values fit: the type byte in column 20, the
// width ending in column 35.
bool columnsHold(std::string_view line, std::uint64_t ordinal, const std::uint8_t* block)
{
    const unsigned width = block[11] == 'N' ? block[16] : block[16] + 256U * block[17];
    if (ordinal > 9999 || width > 9999) {
        return true;
    }
    const std::string widthColumns = padded(width, 4);
    return line.size() >= 36 && line[19] == static_cast<char>(block[11]) && line.substr(31, 4) == widthColumns &&
           line[35] == (block[11] == 'N' ? ' ' : '\n');
}

[[noreturn]] void fail(const char* what, const std::string& expected, const std::string& actual)
{
    std::fprintf(stderr, "%s\n--- expected (%zu bytes)\n%s\n--- written (%zu bytes)\n%s\n", what, expected.size(),
                 expected.c_str(), actual.size(), actual.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeFiles files(std::vector<std::uint8_t>(data, data + size));
    FakeOutput output;
    FakeOutput errors;
    const std::vector<const char*> arguments{path};
    const ExitStatus status = kelvor::run(arguments, files, output, errors);

    const Expected expected = expectedOutput(data, size);
    if (status != (size < 32 ? ExitStatus::failure : ExitStatus::success)) {
        fail("wrong exit status", expected.text, output.text);
    }
    if (output.text != expected.text) {
        fail("wrong output", expected.text, output.text);
    }
    if (!errors.text.empty()) {
        fail("output on the error stream", "", errors.text);
    }
    // Nothing is read past the block that ends the walk.
    const std::size_t blocksListed = expected.fieldLineStarts.size();
    const std::size_t endOfWalk = size < 32 ? size : std::min(size, 32 * (blocksListed + 2));
    if (files.position != endOfWalk) {
        fail("read past the end of the walk", decimal(endOfWalk), decimal(files.position));
    }
    const std::string_view written = output.text;
    for (std::size_t i = 0; i < blocksListed; ++i) {
        const std::string_view line = written.substr(expected.fieldLineStarts[i], 36);
        if (!columnsHold(line, i + 1, data + 32 * (i + 1))) {
            fail("columns out of place", expected.text, std::string(line));
        }
    }
    return 0;
}
