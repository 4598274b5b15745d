#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform.hpp"

namespace kelvor::testing {

// One table file held in memory. Every call is logged, and each service
// can be made to fail on demand.
class FakeFiles final : public FileServices {
public:
    explicit FakeFiles(std::vector<std::uint8_t> contents = {}) : contents_{std::move(contents)} {}

    bool openFails = false;
    // The read, counted from 1, that fails; the header read is the first.
    std::optional<int> failingRead;
    bool closeFails = false;

    [[nodiscard]] FileHandle open(const char* path) override;
    [[nodiscard]] std::ptrdiff_t read(FileHandle file, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] int close(FileHandle file) override;

    std::vector<std::string> openedPaths;
    std::vector<std::size_t> readRequests;
    int closeCount = 0;
    // Bytes handed out so far: where the next read starts.
    std::size_t position = 0;

private:
    static constexpr FileHandle handle = 7;
    std::vector<std::uint8_t> contents_;
};

// Collects whatever is written, like a disk that may fill up.
class FakeOutput final : public OutputStream {
public:
    // How many bytes fit; once more arrive, the stream has failed.
    std::optional<std::size_t> capacity;

    void write(std::string_view bytes) override;
    [[nodiscard]] bool finish() override;

    std::string text;
    int finishCount = 0;

private:
    bool failed_ = false;
};

}  // namespace kelvor::testing
