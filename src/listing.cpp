#include "listing.hpp"

#include "print.hpp"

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

using Argument = PrintArgument;

}  // namespace

void writeListingHead(OutputStream& output, const char* path, const TableHeader& header)
{
    print(output, pathLine, {Argument::text(path)});
    print(output, recordCountLine, {Argument::number(header.recordCount)});
    print(output, dateLine,
          {Argument::number(header.month), Argument::number(header.day), Argument::number(header.year)});
    output.write(columnHeading);
}

void writeFieldLine(OutputStream& output, Ordinal ordinal, const FieldDescriptor& descriptor)
{
    const Argument number = Argument::number(ordinal);
    const Argument name = Argument::text(descriptor.name.data());
    const Argument type = Argument::byte(descriptor.type);
    const Argument widthWord = Argument::number(descriptor.widthWord);

    // Only N shows bytes 16 and 17 apart, as width and decimals; for every
    // other type they are one little-endian width, which lets a character
    // field be wider than 255.
    switch (descriptor.type) {
    case 'C':
        print(output, characterLine, {number, name, type, widthWord});
        break;
    case 'D':
        print(output, dateFieldLine, {number, name, type, widthWord});
        break;
    case 'L':
        print(output, logicalLine, {number, name, type, widthWord});
        break;
    case 'M':
        print(output, memoLine, {number, name, type, widthWord});
        break;
    case 'N':
        print(output, numericLine,
              {number, name, type, Argument::number(descriptor.width), Argument::number(descriptor.decimals)});
        break;
    default:
        print(output, otherTypeLine, {number, name, type, widthWord});
        break;
    }
}

void writeTotalLine(OutputStream& output, const TableHeader& header)
{
    print(output, totalLine, {Argument::number(header.recordLength)});
}

}  // namespace kelvor
