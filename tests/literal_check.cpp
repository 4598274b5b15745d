// Literals that the compiler must refuse, one a build: each LITERAL_CASE
// below names the diagnostic it must stop with, then the fault, and without
// one the file must compile. The suite reads the cases from these lines.

#include <cstdint>

#include "literal.hpp"

namespace kelvor {

void literalCases(OutputStream& output)
{
    const std::uint16_t width = 4;
    const std::uint8_t year = 91;
    const char type = 'C';
    static_cast<void>(year);
    static_cast<void>(type);
#if LITERAL_CASE == 1  // literalConversionDoesNotFitItsValue: a byte's conversion given a number
    print(output, " %-4c|", width);
#elif LITERAL_CASE == 2  // literalConversionDoesNotFitItsValue: a number's conversion given a byte
    print(output, " %-4d|", type);
#elif LITERAL_CASE == 3  // literalConversionDoesNotFitItsValue: text's conversion given a number
    print(output, "%2s\n", year);
#elif LITERAL_CASE == 4  // literalHasAnUnknownConversion: an unknown conversion
    print(output, "%+d\n", width);
#elif LITERAL_CASE == 5  // literalHasTooFewValues: a placeholder without a value
    print(output, "%4d %4d\n", width);
#elif LITERAL_CASE == 6  // literalHasTooManyValues: a value without a placeholder
    print(output, "%4d\n", width, width);
#elif LITERAL_CASE == 7  // literalHasAnUnknownConversion: a stray '%' at the end
    print(output, "100%", width);
#elif LITERAL_CASE == 8  // literalLengthNeedsAWideNumber: 'l' on a value narrower than 32 bits
    print(output, "%ld\n", width);
#elif LITERAL_CASE == 9  // literalHasAnUnknownConversion: a percent sign: no literal writes one
    print(output, "100%%\n");
#elif LITERAL_CASE == 10  // literalConversionDoesNotFitItsValue: a signed number: -1 would show as 18446744073709551615
    print(output, "%4d\n", -1);
#elif LITERAL_CASE == 11  // literalHasAnUnknownConversion: 'l' on text
    print(output, "%ls\n", "text");
#elif LITERAL_CASE == 12  // literalHasAnUnknownConversion: 'l' on a byte
    print(output, "%lc\n", type);
#elif LITERAL_CASE == 13  // literalConversionDoesNotFitItsValue: a bool is no number
    print(output, "%4d\n", true);
#elif LITERAL_CASE == 14  // literalConversionDoesNotFitItsValue: nor an unsigned one
    print(output, "%2u\n", false);
#else
    print(output, "%4d %02u %c %s%-12s %ld\n", width, year, type, "text", std::string_view("view"), 7U);
#endif
}

}  // namespace kelvor
