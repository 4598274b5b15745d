#pragma once

#include <array>
#include <cstddef>

#include "platform.hpp"

namespace kelvor {

// The platform services of the system the program is built for. One source
// file per system implements them; nothing else in the program knows which.

class SystemFiles final : public FileServices {
public:
    [[nodiscard]] FileHandle open(const char* path) override;
    [[nodiscard]] std::ptrdiff_t read(FileHandle file, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] int close(FileHandle file) override;
};

// A fully buffered stream on one of the process's standard descriptors.
class SystemOutput final : public OutputStream {
public:
    explicit SystemOutput(int descriptor) noexcept;
    SystemOutput(const SystemOutput&) = delete;
    SystemOutput& operator=(const SystemOutput&) = delete;
    ~SystemOutput() override = default;

    void write(std::string_view bytes) override;
    [[nodiscard]] bool finish() override;

private:
    void writeOut(std::string_view bytes);

    int descriptor_;
    bool failed_ = false;
    std::size_t held_ = 0;
    // Large enough that even a long listing leaves in a few system calls.
    // Left uninitialised: only the pages actually written are touched.
    std::array<char, 64 * 1024> buffer_;
};

}  // namespace kelvor
