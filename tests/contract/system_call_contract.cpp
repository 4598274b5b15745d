// Holds this system's calls to the contract that src/system_calls.hpp states
// for them, on real files: `system_call_contract REGULAR DIRECTORY MISSING
// DEVICE`, where REGULAR is the sample table, MISSING names no file and
// DEVICE is the system's null device, or - on a system where no path names
// a device (the page's worker, whose folder holds the tables alone). Each
// broken promise is a line on standard error; the status is 0 when there is
// none, 1 otherwise.
//
// It needs nothing but the system calls, so it runs wherever the program
// does: natively, under Wine or qemu-user, and on DOS.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "literal.hpp"
#include "run.hpp"
#include "system_calls.hpp"
#include "system_services.hpp"

namespace {

using kelvor::callFailed;
using kelvor::FileKind;
using kelvor::print;

class Contract {
public:
    explicit Contract(kelvor::OutputStream& report) : report_{report} {}

    void expect(bool kept, const char* promise, const char* path)
    {
        if (!kept) {
            print(report_, "system call contract broken: %s (%s)\n", promise, path);
            kept_ = false;
        }
    }

    [[nodiscard]] bool kept() const { return kept_; }

private:
    kelvor::OutputStream& report_;
    bool kept_ = true;
};

const char* kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::regular:
        return "regular";
    case FileKind::directory:
        return "directory";
    default:
        return "other";
    }
}

void checkRegularFile(kelvor::SystemCalls& system, Contract& contract, const char* path)
{
    const int descriptor = system.open(path);
    contract.expect(descriptor >= 0, "a regular file opens", path);
    if (descriptor < 0) {
        return;
    }
    contract.expect(system.kind(descriptor) == FileKind::regular, "a regular file is of kind regular", path);

    // The sample's first bytes: its version, then 91-07-15.
    std::array<std::uint8_t, 32> header{};
    contract.expect(system.read(descriptor, header) == 32, "a read of 32 bytes delivers 32", path);
    contract.expect(header[0] == 0x83 && header[1] == 91 && header[2] == 7 && header[3] == 15,
                    "a read delivers the file's bytes in order", path);

    std::array<std::uint8_t, 512> rest{};
    std::ptrdiff_t count = 0;
    std::size_t total = header.size();
    int requests = 0;
    while ((count = system.read(descriptor, rest)) > 0 && ++requests < 1000) {
        total += static_cast<std::size_t>(count);
    }
    contract.expect(count == 0, "a read at the end of the file yields 0", path);
    contract.expect(total == 46'601, "the reads deliver the whole file, 46,601 bytes", path);
    contract.expect(system.read(descriptor, rest) == 0, "a read past the end yields 0 again", path);

    contract.expect(system.close(descriptor) == 0, "a close of an open file yields 0", path);
    contract.expect(system.close(descriptor) == -1, "a second close of it yields -1", path);
    contract.expect(system.read(descriptor, rest) == callFailed, "a read of a closed handle fails", path);
}

}  // namespace

int main(int argc, char** argv)
{
    kelvor::OperatingSystem system;
    kelvor::StandardStreams streams{system};
    kelvor::OutputStream& report = streams.errors;
    Contract contract{report};
    if (argc != 5) {
        contract.expect(false, "usage: system_call_contract REGULAR DIRECTORY MISSING DEVICE", "");
        static_cast<void>(report.finish());
        return 2;
    }
    const std::span<char*> paths{argv + 1, 4};

    checkRegularFile(system, contract, paths[0]);

    // A directory is either refused by the open or told apart by its kind.
    const int directory = system.open(paths[1]);
    contract.expect(directory == -1 || (directory >= 0 && system.kind(directory) == FileKind::directory),
                    "a directory is refused, or of kind directory", paths[1]);
    if (directory >= 0) {
        static_cast<void>(system.close(directory));
    }

    contract.expect(system.open(paths[2]) == -1, "an open of a missing file yields -1", paths[2]);

    const bool hasDevices = std::string_view{paths[3]} != "-";
    const int device = hasDevices ? system.open(paths[3]) : -1;
    contract.expect(!hasDevices || device >= 0, "the null device opens", paths[3]);
    if (device >= 0) {
        const FileKind kind = system.kind(device);
        contract.expect(kind == FileKind::other, "a device is of kind other", kindName(kind));
        static_cast<void>(system.close(device));
    }

    // A handle that was never open: every call on it fails.
    constexpr int neverOpen = 99;
    std::array<std::uint8_t, 8> scratch{};
    contract.expect(system.read(neverOpen, scratch) == callFailed, "a read of a handle never open fails", "99");
    contract.expect(system.write(neverOpen, "x") == callFailed, "a write to a handle never open fails", "99");
    contract.expect(system.close(neverOpen) == -1, "a close of a handle never open yields -1", "99");

    // A write yields the count of the bytes it took, whatever the stream
    // makes of a line end.
    constexpr std::string_view line = "contract\n";
    contract.expect(system.write(kelvor::standardOutput, line) == static_cast<std::ptrdiff_t>(line.size()),
                    "a write to standard output takes the whole line", "stdout");

    const bool kept = contract.kept();
    static_cast<void>(report.finish());
    return kept ? 0 : 1;
}
