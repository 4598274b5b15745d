#include "listing.hpp"

#include "literal.hpp"

namespace kelvor {

namespace {

// The listing's lines. Every number is shown unsigned and whole: the record
// count up to 4294967295, the width word up to 65535, the ordinal unbounded.
constexpr std::string_view pathLine = "Structure for database : %s\n";
constexpr std::string_view recordCountLine = "Number of data records : %ld\n";
constexpr std::string_view dateLine = "Date of last update    : %02u/%02u/%2u\n";
constexpr std::string_view columnHeading = "Field  Field Name  Type       Width    Dec\n";
constexpr std::string_view characterLine = " %4d  %-12s%character   %4d\n";
constexpr std::string_view dateFieldLine = " %4d  %-12s%cate        %4d\n";
constexpr std::string_view logicalLine = " %4d  %-12s%cogical     %4d\n";
constexpr std::string_view memoLine = " %4d  %-12s%cemo        %4d\n";
constexpr std::string_view numericLine = " %4d  %-12s%cumeric     %4d    %3d\n";
constexpr std::string_view otherTypeLine = " %4d  %-12s%-4c        %4d\n";
constexpr std::string_view totalLine = "** Total **                   %05u\n";

}  // namespace

void writeListingHead(OutputStream& output, const char* path, const TableHeader& header)
{
    print(output, pathLine, path);
    print(output, recordCountLine, header.recordCount);
    print(output, dateLine, header.month, header.day, header.year);
    print(output, columnHeading);
}

void writeFieldLine(OutputStream& output, Ordinal ordinal, const FieldDescriptor& descriptor)
{
    const char* const name = descriptor.name.data();
    const auto type = static_cast<char>(descriptor.type);

    // Only N shows bytes 16 and 17 apart, as width and decimals; for every
    // other type they are one little-endian width, which lets a character
    // field be wider than 255.
    switch (descriptor.type) {
    case 'C':
        print(output, characterLine, ordinal, name, type, descriptor.widthWord);
        break;
    case 'D':
        print(output, dateFieldLine, ordinal, name, type, descriptor.widthWord);
        break;
    case 'L':
        print(output, logicalLine, ordinal, name, type, descriptor.widthWord);
        break;
    case 'M':
        print(output, memoLine, ordinal, name, type, descriptor.widthWord);
        break;
    case 'N':
        print(output, numericLine, ordinal, name, type, descriptor.width, descriptor.decimals);
        break;
    default:
        print(output, otherTypeLine, ordinal, name, type, descriptor.widthWord);
        break;
    }
}

void writeTotalLine(OutputStream& output, const TableHeader& header)
{
    print(output, totalLine, header.recordLength);
}

}  // namespace kelvor
