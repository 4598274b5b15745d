#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "system_calls.hpp"
#include "system_services.hpp"

namespace kelvor::test {

// The system calls, and only they, played in memory: one table file and the
// two standard streams. Every call is logged, and each can be made to fail.
class FakeSystem final : public SystemCalls {
public:
    explicit FakeSystem(std::vector<std::uint8_t> contents = {}) : contents_{std::move(contents)} {}

    // The table file.
    bool openFails = false;
    FileKind fileKind = FileKind::regular;
    std::size_t readPiece = std::numeric_limits<std::size_t>::max();  // at most this much a read, as a pipe
    std::optional<int> failingRead;      // counted from 1; the header read is the first
    std::optional<int> interruptedRead;  // likewise
    bool closeFails = false;

    // Standard output: a call takes at most `writePiece` bytes and at most
    // what is left of `outputCapacity`; with nothing left, it fails.
    std::size_t writePiece = std::numeric_limits<std::size_t>::max();
    std::size_t outputCapacity = std::numeric_limits<std::size_t>::max();
    std::optional<int> failingWrite;      // counted from 1
    std::optional<int> interruptedWrite;  // likewise

    [[nodiscard]] int open(const char* path) override;
    [[nodiscard]] FileKind kind(int descriptor) override;
    [[nodiscard]] std::ptrdiff_t read(int descriptor, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::ptrdiff_t write(int descriptor, std::string_view bytes) override;
    [[nodiscard]] int close(int descriptor) override;

    std::vector<std::string> openedPaths;
    std::vector<std::size_t> readRequests;
    std::size_t position = 0;  // bytes of the file handed out so far
    int closeCount = 0;

    std::string output;                      // what standard output received
    std::vector<std::size_t> outputWrites;   // the size of every write asked of it
    std::string errors;                      // what standard error received

    static constexpr int tableDescriptor = 7;

private:
    std::vector<std::uint8_t> contents_;
};

// A stream on the fake's standard output, for tests of what is written.
struct CapturedOutput {
    FakeSystem system;
    std::array<char, 256> buffer;
    OutputStream stream{system, standardOutput, buffer};

    // Everything written, once the stream has been finished.
    [[nodiscard]] const std::string& text()
    {
        static_cast<void>(stream.finish());
        return system.output;
    }
};

}  // namespace kelvor::test
