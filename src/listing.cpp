#include "listing.hpp"

#include "print.hpp"

namespace kelvor {

namespace {

// The listing's lines. Where a value can outgrow a 16-bit int (the record
// count, the ordinal, the width word) the conversion is an unsigned one wide
// enough for it; for smaller values the text is the same.
constexpr const char* pathLine = "Structure for database : %s\n";
constexpr const char* recordCountLine = "Number of data records : %lu\n";
constexpr const char* dateLine = "Date of last update    : %02u/%02u/%2u\n";
constexpr const char* columnHeading = "Field  Field Name  Type       Width    Dec\n";
constexpr const char* characterLine = " %4llu  %-12s%character   %4u\n";
constexpr const char* dateFieldLine = " %4llu  %-12s%cate        %4u\n";
constexpr const char* logicalLine = " %4llu  %-12s%cogical     %4u\n";
constexpr const char* memoLine = " %4llu  %-12s%cemo        %4u\n";
constexpr const char* numericLine = " %4llu  %-12s%cumeric     %4d    %3d\n";
constexpr const char* otherTypeLine = " %4llu  %-12s%-4c        %4u\n";
constexpr const char* totalLine = "** Total **                   %05u\n";

}  // namespace

void writeListingHead(OutputStream& output, const char* path, const TableHeader& header)
{
    print(output, pathLine, path);
    print(output, recordCountLine, static_cast<unsigned long>(header.recordCount));
    print(output, dateLine, unsigned{header.month}, unsigned{header.day}, unsigned{header.year});
    output.write(columnHeading);
}

void writeFieldLine(OutputStream& output, Ordinal ordinal, const FieldDescriptor& descriptor)
{
    const auto number = static_cast<unsigned long long>(ordinal);
    const char* name = descriptor.name.data();
    const int type = descriptor.type;
    const unsigned widthWord = descriptor.widthWord;

    // Only N shows bytes 16 and 17 apart, as width and decimals; for every
    // other type they are one little-endian width, which lets a character
    // field be wider than 255.
    switch (descriptor.type) {
    case 'C':
        print(output, characterLine, number, name, type, widthWord);
        break;
    case 'D':
        print(output, dateFieldLine, number, name, type, widthWord);
        break;
    case 'L':
        print(output, logicalLine, number, name, type, widthWord);
        break;
    case 'M':
        print(output, memoLine, number, name, type, widthWord);
        break;
    case 'N':
        print(output, numericLine, number, name, type, int{descriptor.width}, int{descriptor.decimals});
        break;
    default:
        print(output, otherTypeLine, number, name, type, widthWord);
        break;
    }
}

void writeTotalLine(OutputStream& output, const TableHeader& header)
{
    print(output, totalLine, unsigned{header.recordLength});
}

}  // namespace kelvor
