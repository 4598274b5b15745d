#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "system_calls.hpp"

namespace kelvor {

// A file open for reading only, with the rules every system shares: a
// directory is a file that cannot be opened; a read asks again after a short
// count from a pipe or a device, and after an interrupted request, but takes
// a short count from a regular file as its end.
class InputFile {
public:
    // Opens `path` for reading only, in binary mode. Yields nothing when the
    // file cannot be opened or names a directory.
    [[nodiscard]] static std::optional<InputFile> open(SystemCalls& system, const char* path);

    // Fills `buffer` as far as the file allows. Yields the count delivered,
    // which is smaller only when the file ends first, or -1 when the read
    // fails.
    [[nodiscard]] std::ptrdiff_t read(std::span<std::uint8_t> buffer);

    // Yields false when the close failed.
    [[nodiscard]] bool close();

    // The process's standard input, as a file to read.
    [[nodiscard]] static InputFile standardInput(SystemCalls& system) noexcept
    {
        return InputFile{system, kelvor::standardInput};
    }

    // For the calls beyond the seam's reads: the file's size, a byte at a place.
    [[nodiscard]] int descriptor() const noexcept { return descriptor_; }

private:
    InputFile(SystemCalls& system, int descriptor) noexcept : system_{&system}, descriptor_{descriptor} {}

    SystemCalls* system_;
    int descriptor_;
};

// A fully buffered stream on one of the process's standard descriptors.
class OutputStream {
public:
    // `buffer` holds what the stream holds back; whoever makes the stream
    // owns it and keeps it for as long as the stream lives.
    OutputStream(SystemCalls& system, int descriptor, std::span<char> buffer) noexcept
        : system_{system}, descriptor_{descriptor}, buffer_{buffer}
    {
    }
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Appends the bytes exactly as given; the stream may hold them back.
    // A failure is not reported here but remembered for finish().
    void write(std::string_view bytes);

    // Writes out everything held back. Yields false when any write to the
    // stream, this one or an earlier one, has failed.
    [[nodiscard]] bool finish();

private:
    void writeOut(std::string_view bytes);

    SystemCalls& system_;
    int descriptor_;
    std::span<char> buffer_;
    std::size_t held_ = 0;
    bool failed_ = false;
};

}  // namespace kelvor
