/*
 * Takes the program from its arguments to its exit status. A single argument leads to the listing:
 * open the table, read its header, print a line per descriptor as it arrives, then the total, then
 * close. Any other count leads to the banner and the usage line. Both ways write to the same
 * buffered output, which run() finishes before it returns, since a failed write still changes the
 * status.
 */
#include "run.hpp"

#include "listing.hpp"
#include "literal.hpp"
#include "table_file.hpp"

namespace kelvor {

namespace {

// Constexpr because print() takes its literal apart during compilation; a '%' added to one of
// these texts would be read as a placeholder.
constexpr std::string_view bannerTitle = "Kelvor v3.1 Quarvel for DOS\n";
constexpr std::string_view bannerNotice = "Lists the structure of a DBF table: records, date of update, fields.\n";
// Fifty light horizontal lines of code page 437, then an empty line.
constexpr std::string_view bannerRule =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\n\n";
constexpr std::string_view usageLine = "Syntax: KELVOR <database> <switch>\n";
constexpr std::string_view openErrorMessage = "Kelvor v3.03 QVL Error Opening %s!\n";
constexpr std::string_view readErrorMessage = "Kelvor v3.03 QVL Read Error!\n";
constexpr std::string_view writeErrorMessage = "Kelvor v3.03 QVL Write Error!\n";

ExitStatus listTable(const char* path, SystemCalls& system, OutputStream& output)
{
    std::optional<InputFile> table = InputFile::open(system, path);
    if (!table) {
        print(output, openErrorMessage, path);
        return ExitStatus::failure;
    }

    const std::optional<TableHeader> header = readTableHeader(*table);
    if (!header) {
        // The file stays open: the process end closes it.
        print(output, readErrorMessage);
        return ExitStatus::failure;
    }
    writeListingHead(output, path, *header);

    Ordinal ordinal = 0;
    // A failed read or a block cut short ends the walk just as the 0x0D block does, so such a
    // table still gets its total line and can end in success.
    while (const std::optional<FieldDescriptor> descriptor = readFieldDescriptor(*table)) {
        writeFieldLine(output, ++ordinal, *descriptor);
    }
    writeTotalLine(output, *header);

    return table->close() ? ExitStatus::success : ExitStatus::closeFailed;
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

ExitStatus run(std::span<const char* const> arguments, SystemCalls& system, OutputStream& output,
               OutputStream& errors)
{
    const ExitStatus status =
        arguments.size() == 1 ? listTable(arguments[0], system, output) : refuseCommandLine(output);

    // A listing lost to a full disk must not pass for a listing written.
    if (!output.finish()) {
        print(errors, writeErrorMessage);
        // No stream is left to report a failure on, so the result is dropped.
        static_cast<void>(errors.finish());
        return ExitStatus::failure;
    }
    return status;
}

int runProcess(std::span<const char* const> arguments, SystemCalls& system)
{
    StandardStreams streams{system};
    // The streams do not flush when destroyed: whatever run() left unfinished would be lost with
    // them.
    return static_cast<int>(run(arguments, system, streams.output, streams.errors));
}

}  // namespace kelvor
