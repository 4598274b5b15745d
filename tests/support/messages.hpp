#pragma once

#include <string>

namespace kelvor::test {

// The banner block that a wrong command line gets, as a Linux build writes it.
inline const std::string banner =
    "Kelvor v3.1 Quarvel for DOS\n"
    "Lists the structure of a DBF table: records, date of update, fields.\n" +
    std::string(50, '\xC4') + "\n\nSyntax: KELVOR <database> <switch>\n";

}  // namespace kelvor::test
