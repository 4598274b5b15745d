#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvor {

// The services the run takes from its platform. The run sequence receives
// them from its caller, so tests can hand in versions that fail on demand.

using FileHandle = int;
inline constexpr FileHandle noFileHandle = -1;

class FileServices {
public:
    virtual ~FileServices() = default;

    // Opens `path` for reading only, in binary mode. Yields a handle, or
    // noFileHandle when the file cannot be opened or names a directory.
    [[nodiscard]] virtual FileHandle open(const char* path) = 0;

    // One request for buffer.size() bytes. Yields the count delivered, which
    // is smaller only when the file ends first, or -1 when the read fails.
    [[nodiscard]] virtual std::ptrdiff_t read(FileHandle file, std::span<std::uint8_t> buffer) = 0;

    // Yields 0 when the file was closed, -1 when the close failed.
    [[nodiscard]] virtual int close(FileHandle file) = 0;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;

    // Appends the bytes exactly as given; the stream may hold them back.
    // A failure is not reported here but remembered for finish().
    virtual void write(std::string_view bytes) = 0;

    // Writes out everything held back. Yields false when any write to the
    // stream, this one or an earlier one, has failed.
    [[nodiscard]] virtual bool finish() = 0;
};

}  // namespace kelvor
