#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "system_calls.hpp"

namespace kelvor {

using FileHandle = int;
inline constexpr FileHandle noFileHandle = -1;

// The table file's services, with the rules every system shares: a
// directory is a file that cannot be opened, and a read is one request.
class FileServices {
public:
    explicit FileServices(SystemCalls& system) noexcept : system_{system} {}

    // Opens `path` for reading only, in binary mode. Yields a handle, or
    // noFileHandle when the file cannot be opened or names a directory.
    [[nodiscard]] FileHandle open(const char* path);

    // Fills `buffer` as far as the file allows. Yields the count delivered,
    // which is smaller only when the file ends first, or -1 when the read
    // fails.
    [[nodiscard]] std::ptrdiff_t read(FileHandle file, std::span<std::uint8_t> buffer);

    // Yields 0 when the file was closed, -1 when the close failed.
    [[nodiscard]] int close(FileHandle file);

private:
    SystemCalls& system_;
};

// A fully buffered stream on one of the process's standard descriptors.
class OutputStream {
public:
    OutputStream(SystemCalls& system, int descriptor) noexcept : system_{system}, descriptor_{descriptor} {}
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Appends the bytes exactly as given; the stream may hold them back.
    // A failure is not reported here but remembered for finish().
    void write(std::string_view bytes);

    // Writes out everything held back. Yields false when any write to the
    // stream, this one or an earlier one, has failed.
    [[nodiscard]] bool finish();

    static constexpr std::size_t capacity = 64 * 1024;

private:
    void writeOut(std::string_view bytes);

    SystemCalls& system_;
    int descriptor_;
    bool failed_ = false;
    std::size_t held_ = 0;
    // Large enough that even a long listing leaves in a few system calls.
    // Left uninitialised: only the pages actually written are touched.
    std::array<char, capacity> buffer_;
};

}  // namespace kelvor
