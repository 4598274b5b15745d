#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvor {

// The seam: the system calls the program makes, and nothing more. All that
// the program does with their results (the read and write loops, the output
// buffer) is its own code above this line, so it runs under test.

enum class FileKind { regular, directory, other };

// What a read or a write yields when it delivers no count.
inline constexpr std::ptrdiff_t callFailed = -1;
inline constexpr std::ptrdiff_t callInterrupted = -2;

class SystemCalls {
public:
    SystemCalls(const SystemCalls&) = delete;
    SystemCalls& operator=(const SystemCalls&) = delete;

    // Opens `path` for reading only, in binary mode. Yields a descriptor of
    // 0 or more, or -1 when the file cannot be opened.
    [[nodiscard]] virtual int open(const char* path) = 0;

    // What the open file is; `other` when that cannot be told.
    [[nodiscard]] virtual FileKind kind(int descriptor) = 0;

    // One request for buffer.size() bytes. Yields the count delivered, 0 at
    // the end of the file, callFailed, or callInterrupted by a signal.
    [[nodiscard]] virtual std::ptrdiff_t read(int descriptor, std::span<std::uint8_t> buffer) = 0;

    // One request to write `bytes`. Yields the count taken, which may be
    // fewer, callFailed, or callInterrupted by a signal.
    [[nodiscard]] virtual std::ptrdiff_t write(int descriptor, std::string_view bytes) = 0;

    // Yields 0 when the file was closed, -1 when the close failed.
    [[nodiscard]] virtual int close(int descriptor) = 0;

protected:
    SystemCalls() = default;
    // Never destroyed through the seam, so no deleting destructor is needed.
    ~SystemCalls() = default;
};

// The calls of the system the program is built for: one source file per
// system implements them, and nothing else in the program knows which.
class OperatingSystem final : public SystemCalls {
public:
    OperatingSystem() noexcept;

    [[nodiscard]] int open(const char* path) override;
    [[nodiscard]] FileKind kind(int descriptor) override;
    [[nodiscard]] std::ptrdiff_t read(int descriptor, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::ptrdiff_t write(int descriptor, std::string_view bytes) override;
    [[nodiscard]] int close(int descriptor) override;
};

inline constexpr int standardOutput = 1;
inline constexpr int standardError = 2;

}  // namespace kelvor
