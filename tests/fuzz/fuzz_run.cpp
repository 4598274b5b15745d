// Feeds arbitrary bytes as the table file through the real run sequence and
// services, with system calls that fail, come up short or are interrupted
// where the input says, and checks properties of the listing and the run
// (its lines and their columns, the messages and the statuses), rebuilt here
// by plain string work: exact output where nothing failed, and
// otherwise a prefix of it, nothing written after a failed write, and the
// error line and the status that the failure calls for.
//
// The first six input bytes steer the system calls, the rest is the table:
//   0  which call fails: 0 none, 1 the open, 2 the k-th read, 3 the close,
//      4 the n-th write to standard output
//   1  k or n, from 1
//   2  how many bytes a write takes at most: 0 all, else that many times 16
//   3  0: the table is a regular file; else a pipe that hands over at most
//      that many bytes a read (read failures then do not apply)
//   4  which read call and which write call is interrupted by a signal
//      (low and high four bits; 0 none)
//   5  the output buffer: 0 64 KiB, else that many times 8 bytes

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run.hpp"
#include "support/fake_system.hpp"

namespace {

using kelvor::ExitStatus;
using kelvor::test::FakeSystem;

constexpr const char* path = "FUZZ.DBF";
constexpr std::size_t controlSize = 6;
constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();
const std::string writeError = "Kelvor v3.03 QVL Write Error!\n";

std::string decimal(std::uint64_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::string padded(std::uint64_t value, std::size_t width, char fill = ' ')
{
    const std::string digits = decimal(value);
    return digits.size() >= width ? digits : std::string(width - digits.size(), fill) + digits;
}

std::string typeColumns(std::uint8_t type)
{
    switch (type) {
    case 'C': return "Character   ";
    case 'D': return "Date        ";
    case 'L': return "Logical     ";
    case 'M': return "Memo        ";
    case 'N': return "Numeric     ";
    default: return std::string(1, static_cast<char>(type)) + std::string(11, ' ');
    }
}

std::string fieldLine(std::uint64_t ordinal, const std::uint8_t* block)
{
    std::string name;
    for (std::size_t i = 0; i < 11 && block[i] != 0; ++i) {
        name.push_back(static_cast<char>(block[i]));
    }
    const std::uint8_t type = block[11];
    std::string line = " " + padded(ordinal, 4) + "  " + name + std::string(12 - name.size(), ' ') + typeColumns(type);
    if (type == 'N') {
        line += padded(block[16], 4) + "    " + padded(block[17], 3);
    } else {
        line += padded(block[16] + 256U * block[17], 4);
    }
    return line + "\n";
}

struct Steering {
    int failing = 0;
    int which = 1;
    std::size_t writePiece = unlimited;
    std::size_t readPiece = unlimited;  // unlimited: a regular file
    int interruptedRead = 0;
    int interruptedWrite = 0;
    std::size_t bufferSize = 0;
};

Steering steering(const std::uint8_t* control)
{
    Steering s;
    s.failing = control[0] % 5;
    s.which = control[1] + 1;
    s.writePiece = control[2] == 0 ? unlimited : control[2] * 16U;
    s.readPiece = control[3] == 0 ? unlimited : control[3];
    s.interruptedRead = control[4] & 0x0F;
    s.interruptedWrite = control[4] >> 4;
    s.bufferSize = control[5] == 0 ? 64 * 1024 : control[5] * 8U;
    return s;
}

struct Expected {
    std::string text;  // what the run means to write to standard output
    // Where each field line starts: a name may hold a 0x0A byte, so the
    // output cannot simply be split at line ends.
    std::vector<std::size_t> fieldLineStarts;
    ExitStatus status = ExitStatus::success;
    std::size_t bytesRead = 0;
    std::size_t recordsRead = 0;  // one request each, on a regular file
    int closes = 0;
};

// The record (1: the header) whose read fails, when one does.
std::optional<std::size_t> failingRecord(const Steering& s)
{
    if (s.failing != 2 || s.readPiece != unlimited) {
        return std::nullopt;
    }
    // On a regular file each record takes one call, and an interrupted one
    // before the failing call moves the failure one record earlier.
    const int shift = s.interruptedRead != 0 && s.interruptedRead < s.which ? 1 : 0;
    return static_cast<std::size_t>(s.which - shift);
}

Expected expectedRun(const Steering& s, const std::uint8_t* data, std::size_t size)
{
    if (s.failing == 1) {
        return {std::string("Kelvor v3.03 QVL Error Opening ") + path + "!\n", {}, ExitStatus::failure, 0, 0, 0};
    }
    const std::optional<std::size_t> failing = failingRecord(s);
    if (size < 32 || failing == 1U) {
        return {"Kelvor v3.03 QVL Read Error!\n", {}, ExitStatus::failure, failing == 1U ? 0 : size, 1, 0};
    }
    const std::uint32_t recordCount = data[4] + 256U * data[5] + 65536U * data[6] + 16777216U * data[7];
    Expected expected;
    expected.text = std::string("Structure for database : ") + path + "\n" + "Number of data records : " +
                    decimal(recordCount) + "\n" + "Date of last update    : " + padded(data[2], 2, '0') + "/" +
                    padded(data[3], 2, '0') + "/" + padded(data[1], 2) + "\n" +
                    "Field  Field Name  Type       Width    Dec\n";
    std::uint64_t ordinal = 0;
    std::size_t offset = 32;
    for (; offset + 32 <= size && data[offset] != 0x0D && failing != ordinal + 2; offset += 32) {
        expected.fieldLineStarts.push_back(expected.text.size());
        expected.text += fieldLine(++ordinal, data + offset);
    }
    expected.text += "** Total **" + std::string(19, ' ') + padded(data[10] + 256U * data[11], 5, '0') + "\n";
    // Nothing is read past the block that ends the walk.
    expected.bytesRead = failing == ordinal + 2 ? offset : std::min(size, offset + 32);
    expected.recordsRead = ordinal + 2;
    expected.status = s.failing == 3 ? ExitStatus::closeFailed : ExitStatus::success;
    expected.closes = 1;
    return expected;
}

// The columns hold while the values fit: the type byte in column 20, the
// width ending in column 35.
bool columnsHold(std::string_view line, std::uint64_t ordinal, const std::uint8_t* block)
{
    const unsigned width = block[11] == 'N' ? block[16] : block[16] + 256U * block[17];
    if (ordinal > 9999 || width > 9999) {
        return true;
    }
    return line.size() >= 36 && line[19] == static_cast<char>(block[11]) && line.substr(31, 4) == padded(width, 4) &&
           line[35] == (block[11] == 'N' ? ' ' : '\n');
}

[[noreturn]] void fail(const char* what, const std::string& expected, const std::string& actual)
{
    std::fprintf(stderr, "%s\n--- expected (%zu bytes)\n%s\n--- got (%zu bytes)\n%s\n", what, expected.size(),
                 expected.c_str(), actual.size(), actual.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize)
{
    if (inputSize < controlSize) {
        return -1;
    }
    const Steering s = steering(input);
    const std::uint8_t* data = input + controlSize;
    const std::size_t size = inputSize - controlSize;

    FakeSystem system(std::vector<std::uint8_t>(data, data + size));
    system.openFails = s.failing == 1;
    if (s.readPiece != unlimited) {
        system.fileKind = kelvor::FileKind::other;
        system.readPiece = s.readPiece;
    } else if (s.failing == 2) {
        system.failingRead = s.which;
    }
    if (s.interruptedRead != 0) {
        system.interruptedRead = s.interruptedRead;
    }
    system.closeFails = s.failing == 3;
    system.writePiece = s.writePiece;
    if (s.failing == 4) {
        system.failingWrite = s.which;
    }
    if (s.interruptedWrite != 0) {
        system.interruptedWrite = s.interruptedWrite;
    }

    std::vector<char> outputBuffer(s.bufferSize);
    std::vector<char> errorBuffer(64);
    kelvor::OutputStream output{system, kelvor::standardOutput, outputBuffer};
    kelvor::OutputStream errors{system, kelvor::standardError, errorBuffer};
    const std::vector<const char*> arguments{path};
    const ExitStatus status = kelvor::run(arguments, system, output, errors);
    const Expected expected = expectedRun(s, data, size);

    // The program's own output, in its columns, whatever reached the system.
    for (std::size_t i = 0; i < expected.fieldLineStarts.size(); ++i) {
        const std::size_t start = expected.fieldLineStarts[i];
        if (start + 36 <= system.output.size() &&
            !columnsHold(std::string_view(system.output).substr(start, 36), i + 1, data + 32 * (i + 1))) {
            fail("columns out of place", expected.text, system.output);
        }
    }
    // Nothing but the listing, in order, reaches standard output.
    if (!expected.text.starts_with(system.output)) {
        fail("the output is no prefix of the listing", expected.text, system.output);
    }
    const bool writeFailed = s.failing == 4 && system.outputWrites.size() >= static_cast<std::size_t>(s.which);
    if (writeFailed) {
        if (system.outputWrites.size() != static_cast<std::size_t>(s.which)) {
            fail("standard output was written after a failed write", decimal(static_cast<unsigned>(s.which)),
                 decimal(system.outputWrites.size()));
        }
        if (system.errors != writeError || status != ExitStatus::failure) {
            fail("a failed write is not reported", writeError, system.errors);
        }
    } else {
        if (system.output != expected.text) {
            fail("the listing is not whole", expected.text, system.output);
        }
        if (!system.errors.empty()) {
            fail("standard error was written", "", system.errors);
        }
        if (status != expected.status) {
            fail("wrong exit status", decimal(static_cast<unsigned>(expected.status)),
                 decimal(static_cast<unsigned>(status)));
        }
    }
    if (system.position != expected.bytesRead) {
        fail("read the wrong amount of the file", decimal(expected.bytesRead), decimal(system.position));
    }
    // On a regular file: one request a record, and one more for an
    // interrupted call, unless that call is the one that fails.
    const bool interrupted = s.interruptedRead != 0 &&
                             static_cast<std::size_t>(s.interruptedRead) <= expected.recordsRead &&
                             !(failingRecord(s) && s.interruptedRead == s.which);
    const std::size_t requests = expected.recordsRead + (interrupted ? 1 : 0);
    if (s.readPiece == unlimited && system.readRequests.size() != requests) {
        fail("wrong number of read requests", decimal(requests), decimal(system.readRequests.size()));
    }
    if (system.closeCount != expected.closes) {
        fail("wrong number of closes", decimal(static_cast<unsigned>(expected.closes)),
             decimal(static_cast<unsigned>(system.closeCount)));
    }
    return 0;
}
