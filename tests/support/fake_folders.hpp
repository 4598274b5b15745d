#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "system_calls.hpp"

namespace kelvor::test {

// The system calls of the notes program played in memory: files by their
// paths ("dir/T.DBF"), folders listed from those paths, standard input and
// the two standard streams. Every open and every listing is logged.
class FakeFolders final : public SystemCalls, public CompanionCalls {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::string input;       // standard input
    std::string output;      // what standard output received
    std::string errors;      // what standard error received
    std::set<std::string> unopenable;  // listed in their folder, but refused by open
    bool outputFails = false;

    std::vector<std::string> opened;
    std::vector<std::string> listed;
    std::map<std::string, std::size_t> bytesRead;  // by read, for each path
    std::vector<std::uint64_t> readAtOffsets;
    int openDescriptors = 0;

    void add(const std::string& path, const std::vector<std::uint8_t>& bytes) { files[path] = bytes; }
    void add(const std::string& path, const std::string& text) { files[path] = {text.begin(), text.end()}; }

    [[nodiscard]] int open(const char* path) override;
    [[nodiscard]] FileKind kind(int descriptor) override;
    [[nodiscard]] std::ptrdiff_t read(int descriptor, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::ptrdiff_t write(int descriptor, std::string_view bytes) override;
    [[nodiscard]] int close(int descriptor) override;

    [[nodiscard]] std::int64_t size(int descriptor) override;
    [[nodiscard]] std::ptrdiff_t readAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] bool listFolder(const char* path, const FolderVisitor& visitor) override;
    [[nodiscard]] std::size_t folderLength(std::string_view path) override;

private:
    struct Open {
        std::string path;
        std::size_t position = 0;
    };
    std::map<int, Open> open_;
    int next_ = 10;
    std::size_t inputPosition_ = 0;
};

}  // namespace kelvor::test
