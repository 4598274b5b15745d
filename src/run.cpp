#include "run.hpp"

#include "listing.hpp"
#include "print.hpp"
#include "table_file.hpp"

namespace kelvor {

namespace {

constexpr Literal<> bannerTitle = "Kelvor v3.1 Quarvel for DOS\n";
constexpr Literal<> bannerNotice = "Lists the structure of a DBF table: records, date of update, fields.\n";
// Fifty light horizontal lines of code page 437, then an empty line.
constexpr Literal<> bannerRule =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\n\n";
constexpr Literal<> usageLine = "Syntax: KELVOR <database> <switch>\n";
constexpr Literal<const char*> openErrorMessage = "Kelvor v3.03 QVL Error Opening %s!\n";
constexpr Literal<> readErrorMessage = "Kelvor v3.03 QVL Read Error!\n";
constexpr Literal<> writeErrorMessage = "Kelvor v3.03 QVL Write Error!\n";

ExitStatus listTable(const char* path, FileServices& files, OutputStream& output)
{
    const TableFile file{files, files.open(path)};
    if (file.handle == noFileHandle) {
        print(output, openErrorMessage, path);
        return ExitStatus::failure;
    }

    TableHeader header;
    if (!readTableHeader(file, header)) {
        // The file stays open: the process end closes it.
        print(output, readErrorMessage);
        return ExitStatus::failure;
    }
    writeListingHead(output, path, header);

    Ordinal ordinal = 0;
    FieldDescriptor descriptor;
    while (readFieldDescriptor(file, descriptor) == WalkStep::descriptor) {
        ++ordinal;
        writeFieldLine(output, ordinal, descriptor);
    }
    writeTotalLine(output, header);

    return files.close(file.handle) == 0 ? ExitStatus::success : ExitStatus::closeFailed;
}

ExitStatus refuseCommandLine(OutputStream& output)
{
    print(output, bannerTitle);
    print(output, bannerNotice);
    print(output, bannerRule);
    print(output, usageLine);
    return ExitStatus::failure;
}

}  // namespace

ExitStatus run(std::span<const char* const> arguments, FileServices& files, OutputStream& output,
               OutputStream& errors)
{
    const ExitStatus status =
        arguments.size() == 1 ? listTable(arguments[0], files, output) : refuseCommandLine(output);

    // A listing lost to a full disk must not pass for a listing written.
    if (!output.finish()) {
        print(errors, writeErrorMessage);
        static_cast<void>(errors.finish());
        return ExitStatus::failure;
    }
    return status;
}

}  // namespace kelvor
