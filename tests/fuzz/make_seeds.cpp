// Writes the fuzzer's seed tables into the directory given as the only argument.

#include <cstdio>
#include <string>
#include <vector>

#include "table_bytes.hpp"

namespace {

using kelvor::tools::TableBytes;
using kelvor::tools::writeFile;

// The fuzz target reads six steering bytes before the table: which call
// fails (none, open, read, close, write) and when, write and read pieces,
// interrupted calls, and the size of the output buffer.
const std::vector<std::string> steerings{
    std::string(6, '\0'), std::string("\x01\0\0\0\0\0", 6), std::string("\x02\x02\0\0\0\0", 6),
    std::string("\x03\0\0\0\0\0", 6), std::string("\x04\x01\x02\0\x21\0", 6),
    std::string("\0\0\0\x07\x12\0", 6), std::string("\x04\x03\x01\0\0\x02", 6)};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    TableBytes everyType;
    everyType.header(124, 12, 31, 10, 300);
    for (const char type : std::string("CDLMNFBGIYTP@+OVWXcdlmnf")) {
        everyType.field(std::string("FIELD_") + type, static_cast<std::uint8_t>(type), 10, 2);
    }
    everyType.field("NUL_TYPE", 0x00, 1).field("HIGH_TYPE", 0xFF, 0x2C, 0x01).terminator().repeat(' ', 31);

    const std::string directory = argv[1];
    const std::pair<const char*, TableBytes> tables[] = {
        {"every_type", everyType},
        {"exactly_32", TableBytes().header(91, 7, 15, 875, 53)},
        {"no_terminator", TableBytes().header(91, 7, 15, 2, 11).field("NAME", 'C', 10).raw(std::string(22, 'x'))},
        {"short", TableBytes().raw("\x03\x5B\x07")},
    };
    bool written = true;
    for (const auto& [name, table] : tables) {
        for (std::size_t i = 0; i < steerings.size(); ++i) {
            written = written && writeFile(directory + "/" + name + "_" + std::to_string(i) + ".dbf",
                                           TableBytes().raw(steerings[i]).raw({reinterpret_cast<const char*>(
                                                                                   table.bytes().data()),
                                                                               table.bytes().size()})
                                               .bytes());
        }
    }
    if (!written) {
        std::fprintf(stderr, "make_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
