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

// What a folder's listing hands over, a name at a time, to any callable
// that takes a std::string_view. A plain function and its object, not a
// virtual call: the listing is the system's, the callable the program's,
// and the two are built with and without type information.
class FolderVisitor {
public:
    template <typename Visit>
    explicit FolderVisitor(Visit& visit) noexcept
        : callable_{&visit}, call_{[](void* callable, std::string_view name) { (*static_cast<Visit*>(callable))(name); }}
    {
    }

    void visit(std::string_view name) const { call_(callable_, name); }

private:
    void* callable_;
    void (*call_)(void*, std::string_view);
};

// The further calls that only the notes program makes: how large a table is,
// a byte at a given place, and the names that stand beside it.
class CompanionCalls {
public:
    CompanionCalls(const CompanionCalls&) = delete;
    CompanionCalls& operator=(const CompanionCalls&) = delete;

    // The size of the open file in bytes, or -1 when it cannot be told.
    [[nodiscard]] virtual std::int64_t size(int descriptor) = 0;

    // One request for buffer.size() bytes from `offset`, the file's position
    // left as it was. Yields what read() yields.
    [[nodiscard]] virtual std::ptrdiff_t readAt(int descriptor, std::uint64_t offset,
                                                std::span<std::uint8_t> buffer) = 0;

    // Hands each name of the folder `path` to `visitor`, "." and ".."
    // excepted. Yields false when the folder cannot be listed.
    [[nodiscard]] virtual bool listFolder(const char* path, const FolderVisitor& visitor) = 0;

    // How many bytes at the start of `path` name its folder, the last
    // separator included: 0 for a name in the working folder.
    [[nodiscard]] virtual std::size_t folderLength(std::string_view path) = 0;

protected:
    CompanionCalls() = default;
    ~CompanionCalls() = default;
};

// The same calls of the system the program is built for.
class CompanionSystem final : public CompanionCalls {
public:
    CompanionSystem() noexcept;

    [[nodiscard]] std::int64_t size(int descriptor) override;
    [[nodiscard]] std::ptrdiff_t readAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] bool listFolder(const char* path, const FolderVisitor& visitor) override;
    [[nodiscard]] std::size_t folderLength(std::string_view path) override;
};

inline constexpr int standardInput = 0;
inline constexpr int standardOutput = 1;
inline constexpr int standardError = 2;

}  // namespace kelvor
