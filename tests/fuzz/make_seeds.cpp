// Writes the fuzzer's seed tables into the directory given as the only argument.

#include <cstdio>
#include <string>
#include <vector>

#include "support/table_bytes.hpp"

namespace {

using kelvor::testing::TableBytes;
using kelvor::testing::writeFile;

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
    const bool written =
        writeFile(directory + "/every_type.dbf", everyType.bytes()) &&
        writeFile(directory + "/exactly_32.dbf", TableBytes().header(91, 7, 15, 875, 53).bytes()) &&
        writeFile(directory + "/no_terminator.dbf",
                  TableBytes().header(91, 7, 15, 2, 11).field("NAME", 'C', 10).raw(std::string(22, 'x')).bytes()) &&
        writeFile(directory + "/short.dbf", TableBytes().raw("\x03\x5B\x07").bytes());
    if (!written) {
        std::fprintf(stderr, "make_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
