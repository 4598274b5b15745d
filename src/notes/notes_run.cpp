/*
 * Turns a command line into records and an exit status. runNotes takes options up to the first
 * plain path, sets up one inspector off the stack, and hands the paths of the command line, then
 * those of the list, to a single NotesRun. That object inspects a table, writes its record at once
 * and remembers whether one could not be read, so a bad table does not stop the run. Writing has
 * to follow each inspection directly, because the inspector reuses its facts for the next table.
 */
#include "notes_run.hpp"

#include <array>
#include <cstdlib>
#include <new>
#include <utility>

#include "literal.hpp"
#include "record_writer.hpp"
#include "run.hpp"
#include "table_facts.hpp"
#include "text_part.hpp"

namespace kelvor {

namespace {

constexpr std::string_view usageText =
    "Usage: kelvor-notes [--json] [--files-from FILE [-0]] [--] [FILE...]\n"
    "Writes the notes on each DBF table FILE: what its header and field descriptors say, with its size and the\n"
    "files beside it. --json writes one JSON object a table, a line each; --files-from reads the paths from\n"
    "FILE (- for standard input), one a line, or ended by NUL bytes with -0. The status is 0 when every\n"
    "table was read, 1 when one or more were not, 2 for a wrong command line.\n";
constexpr std::string_view versionText = "kelvor-notes " KELVOR_VERSION "\n";
constexpr std::string_view unknownOption = "kelvor-notes: %s is no option of kelvor-notes (see kelvor-notes --help).\n";
constexpr std::string_view missingList = "kelvor-notes: --files-from needs a file to read the paths from.\n";
constexpr std::string_view nothingToRead = "kelvor-notes: no table named: give one or more paths, or --files-from.\n";
constexpr std::string_view listNotRead = "kelvor-notes: the list of paths %s cannot be read.\n";
constexpr std::string_view writeFailed = "kelvor-notes: the notes could not all be written.\n";
constexpr std::string_view outOfMemory = "kelvor-notes: not enough memory.\n";
constexpr std::string_view pathTooLong = "kelvor-notes: a path in the list is longer than %u bytes, and is not read.\n";

// An object kept off the stack, which a WASI program has little of, in
// storage of the C library's: the link takes nothing of the C++ runtime.
template <typename Object>
class Held {
public:
    // A failed malloc constructs nothing and leaves object_ null, so the caller must test get()
    // before using the object. With no arguments the braces value-initialise it, which zeroes an
    // array.
    template <typename... Arguments>
    explicit Held(Arguments&&... arguments) : memory_{std::malloc(sizeof(Object))}
    {
        if (memory_ != nullptr) {
            object_ = new (memory_) Object{std::forward<Arguments>(arguments)...};
        }
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (object_ != nullptr) {
            object_->~Object();
        }
        std::free(memory_);
    }

    [[nodiscard]] Object* get() const { return object_; }

private:
    void* memory_;
    Object* object_ = nullptr;
};

// Room for `count` objects of a type that zero bytes make (an aggregate of
// numbers and arrays), from calloc, whose large blocks are the system's
// zero pages: none is written before it is used.
template <typename Object, std::size_t count>
class ZeroedRoom {
public:
    ZeroedRoom() noexcept : objects_{static_cast<Object*>(std::calloc(count, sizeof(Object)))} {}
    ZeroedRoom(const ZeroedRoom&) = delete;
    ZeroedRoom& operator=(const ZeroedRoom&) = delete;
    ~ZeroedRoom() { std::free(objects_); }

    // After a failed calloc the span still has `count` as its size but a null data(); runNotes
    // tests for that before the first table.
    [[nodiscard]] std::span<Object, count> span() const { return std::span<Object, count>{objects_, count}; }

private:
    Object* objects_;
};

// A path of the list is held whole, its end 0x00 included: room for the
// longest name of Windows (32,767 units, a few bytes each in UTF-8 at most).
constexpr std::size_t longestListedPath = 32767 * 3;

struct Options {
    bool json = false;
    bool nulSeparated = false;
    // Null means that no list was asked for; "-" stands for standard input.
    const char* filesFrom = nullptr;
    std::span<const char* const> paths;
};

class NotesRun {
public:
    NotesRun(TableInspector& inspector, OutputStream& output, bool json) noexcept
        : inspector_{inspector}, output_{output}, json_{json}
    {
    }

    // Inspects and writes in one step, since `facts` is valid only until the next inspect call. A
    // table that could not be read still gets a record, and is counted like the others.
    void table(const char* path)
    {
        const TableFacts& facts = inspector_.inspect(path);
        if (json_) {
            writeJsonRecord(output_, path, facts);
        } else {
            // The blank line goes between text records, so it is written before each one but the
            // first. JSON records get none, which keeps them at one object a line.
            if (tables_ > 0) {
                output_.write("\n");
            }
            writeTextRecord(output_, path, facts);
        }
        ++tables_;
        anyNotRead_ = anyNotRead_ || facts.unread != Unread::none;
    }

    // A table named that could not even be tried.
    void notRead() { anyNotRead_ = true; }

    [[nodiscard]] bool anyNotRead() const { return anyNotRead_; }

private:
    TableInspector& inspector_;
    OutputStream& output_;
    bool json_;
    std::uint64_t tables_ = 0;
    bool anyNotRead_ = false;
};

// Reads the list of paths a piece at a time, handing on each whole one.
[[nodiscard]] bool readList(InputFile& list, char separator, NotesRun& run, OutputStream& errors)
{
    // Sized for the longest path and the 0x00 put after it: 98,301 bytes and one more.
    const Held<std::array<char, longestListedPath + 1>> held;
    if (held.get() == nullptr) {
        return false;
    }
    std::array<char, longestListedPath + 1>& path = *held.get();
    std::array<std::uint8_t, 16384> piece{};
    std::size_t length = 0;
    bool tooLong = false;
    // Ends the path gathered so far and clears the state for the next one. It runs at each
    // separator, and once more after the last piece if something is left over.
    const auto endOfPath = [&] {
        // A line of a list made on Windows ends with CR LF.
        if (separator == '\n' && length > 0 && path[length - 1] == '\r') {
            --length;
        }
        // A path that did not fit is reported and not tried cut short, as the shortened path could
        // name another file. The list goes on, but the run ends with status 1.
        if (tooLong) {
            run.notRead();
            print(errors, pathTooLong, longestListedPath);
            static_cast<void>(errors.finish());
        } else if (length > 0) {
            path[length] = '\0';
            run.table(path.data());
        }
        length = 0;
        tooLong = false;
    };
    for (;;) {
        const std::ptrdiff_t count = list.read(piece);
        // Paths handed on from earlier pieces have been processed by now; a failure here stops
        // only the rest of the list.
        if (count < 0) {
            return false;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            const char byte = static_cast<char>(piece[i]);
            if (byte == separator) {
                endOfPath();
            } else if (length < longestListedPath) {
                path[length++] = byte;
            } else {
                // The byte is dropped and the flag stays set until the next separator, so the
                // remains of a long path are not taken for a new one.
                tooLong = true;
            }
        }
        // A piece that is not full is taken as the end of the list. A list of exactly 16,384 bytes
        // therefore needs a second read, which brings 0 bytes.
        if (static_cast<std::size_t>(count) < piece.size()) {
            break;
        }
    }
    // The last path may lack its separator: "a.dbf\nb.dbf" leaves "b.dbf" here, while a list that
    // ends in a separator leaves nothing.
    if (length > 0 || tooLong) {
        endOfPath();
    }
    return true;
}

}  // namespace

// The whole command line is parsed before a table is opened, so a refused one writes no record.
// Afterwards each failure only lowers the status to tableNotRead, and the remaining work is still
// done where it can be.
NotesStatus runNotes(std::span<const char* const> arguments, SystemCalls& system, CompanionCalls& companions,
                     OutputStream& output, OutputStream& errors)
{
    Options options;
    std::size_t at = 0;
    for (; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        if (argument == "--") {
            ++at;
            break;
        }
        // The first argument that is no option ends the options, and so does an empty one or a
        // lone "-". In "a.dbf --json" the second word is thus read as a path.
        if (argument.size() < 2 || argument[0] != '-') {
            break;
        }
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "-0") {
            options.nulSeparated = true;
        } else if (argument == "--files-from") {
            if (at + 1 == arguments.size()) {
                print(errors, missingList);
                static_cast<void>(errors.finish());
                return NotesStatus::usage;
            }
            // The next argument is taken whatever it looks like: "--files-from --json" reads its
            // paths from a file named "--json". If the option is repeated, the last one counts.
            options.filesFrom = arguments[++at];
        } else if (partOf(argument, 0, 13) == "--files-from=") {
            options.filesFrom = arguments[at] + 13;
        } else if (argument == "--help") {
            print(output, usageText);
            return output.finish() ? NotesStatus::success : NotesStatus::tableNotRead;
        } else if (argument == "--version") {
            print(output, versionText);
            return output.finish() ? NotesStatus::success : NotesStatus::tableNotRead;
        } else {
            print(errors, unknownOption, arguments[at]);
            static_cast<void>(errors.finish());
            return NotesStatus::usage;
        }
    }
    options.paths = arguments.subspan(at);
    if (options.paths.empty() && options.filesFrom == nullptr) {
        print(errors, nothingToRead);
        static_cast<void>(errors.finish());
        return NotesStatus::usage;
    }

    // Off the stack: the inspector, which holds a folder's names, and the
    // descriptors it holds, in zero pages from the system, so that a run
    // touches only as many of them as its widest table takes.
    const ZeroedRoom<FieldDescriptor, heldFieldLimit> fieldRoom;
    const Held<TableInspector> inspector{system, companions, fieldRoom.span()};
    if (fieldRoom.span().data() == nullptr || inspector.get() == nullptr) {
        print(errors, outOfMemory);
        static_cast<void>(errors.finish());
        return NotesStatus::tableNotRead;
    }
    // One NotesRun serves both sources of paths, so the blank line between records and the memory
    // of a failure carry over from the command line to the list.
    NotesRun run{*inspector.get(), output, options.json};
    for (const char* const path : options.paths) {
        run.table(path);
    }
    bool listRead = true;
    if (options.filesFrom != nullptr) {
        const std::string_view from = options.filesFrom;
        std::optional<InputFile> list =
            from == "-" ? std::optional<InputFile>{InputFile::standardInput(system)} : InputFile::open(system, options.filesFrom);
        // A list that could not be opened skips readList and counts as not read, just like one
        // that fails midway.
        listRead = list && readList(*list, options.nulSeparated ? '\0' : '\n', run, errors);
        // Standard input was not opened here, so it is not closed here either.
        if (list && from != "-") {
            static_cast<void>(list->close());
        }
        if (!listRead) {
            // The records are finished before the message is printed. The result is not used here,
            // as the output is finished and judged again below.
            static_cast<void>(output.finish());
            print(errors, listNotRead, options.filesFrom);
            static_cast<void>(errors.finish());
        }
    }
    // A failed write outweighs the rest: the status is 1 even when every table was read.
    if (!output.finish()) {
        print(errors, writeFailed);
        static_cast<void>(errors.finish());
        return NotesStatus::tableNotRead;
    }
    return run.anyNotRead() || !listRead ? NotesStatus::tableNotRead : NotesStatus::success;
}

// The enum's values are the process's exit statuses, so changing a number in NotesStatus changes
// what scripts see.
int runNotesProcess(std::span<const char* const> arguments, SystemCalls& system, CompanionCalls& companions)
{
    StandardStreams streams{system};
    return static_cast<int>(runNotes(arguments, system, companions, streams.output, streams.errors));
}

}  // namespace kelvor
