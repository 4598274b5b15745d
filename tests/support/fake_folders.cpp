/*
 * Answers the notes program's calls from a map of paths to bytes, with no real file touched. An
 * opened path gets a number that leads to its path and reading position, and the calls on
 * descriptors look that number up, so one that is closed or was never given out fails. Folders
 * exist only as the leading part of a file's path.
 */
#include "fake_folders.hpp"

#include <algorithm>

namespace kelvor::test {

int FakeFolders::open(const char* path)
{
    // Logged before the check, so refused attempts appear too.
    opened.emplace_back(path);
    if (files.count(path) == 0 || unopenable.count(path) != 0) {
        return -1;
    }
    open_[next_] = Open{path};
    ++openDescriptors;
    // Numbers are not used again, so a closed descriptor stays invalid.
    return next_++;
}

FileKind FakeFolders::kind(int descriptor)
{
    return open_.count(descriptor) != 0 ? FileKind::regular : FileKind::other;
}

std::ptrdiff_t FakeFolders::read(int descriptor, std::span<std::uint8_t> buffer)
{
    if (descriptor == standardInput) {
        const std::size_t count = std::min(buffer.size(), input.size() - inputPosition_);
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(inputPosition_), count, buffer.begin());
        inputPosition_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }
    const auto found = open_.find(descriptor);
    if (found == open_.end()) {
        return callFailed;
    }
    const std::vector<std::uint8_t>& bytes = files[found->second.path];
    std::size_t& position = found->second.position;
    // With 40 bytes in the file, 32 of them handed out and a buffer of 32, the count is 8, and the
    // next read gives 0 for the end of the file.
    const std::size_t count = std::min(buffer.size(), bytes.size() - std::min(position, bytes.size()));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(position), count, buffer.begin());
    position += count;
    bytesRead[found->second.path] += count;
    return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t FakeFolders::write(int descriptor, std::string_view bytes)
{
    // Taken before outputFails is looked at, so a failure of the output can still be reported.
    if (descriptor == standardError) {
        errors.append(bytes);
        return static_cast<std::ptrdiff_t>(bytes.size());
    }
    if (descriptor != standardOutput || outputFails) {
        return callFailed;
    }
    output.append(bytes);
    return static_cast<std::ptrdiff_t>(bytes.size());
}

int FakeFolders::close(int descriptor)
{
    // Closing twice fails and leaves the count of open descriptors alone.
    if (open_.erase(descriptor) == 0) {
        return -1;
    }
    --openDescriptors;
    return 0;
}

std::int64_t FakeFolders::size(int descriptor)
{
    const auto found = open_.find(descriptor);
    return found == open_.end() ? -1 : static_cast<std::int64_t>(files[found->second.path].size());
}

std::ptrdiff_t FakeFolders::readAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    const auto found = open_.find(descriptor);
    if (found == open_.end()) {
        return callFailed;
    }
    // The reading position and bytesRead stay untouched, which lets tests tell these reads from
    // sequential ones.
    readAtOffsets.push_back(offset);
    const std::vector<std::uint8_t>& bytes = files[found->second.path];
    if (offset >= bytes.size()) {
        return 0;
    }
    const std::size_t count = std::min<std::size_t>(buffer.size(), bytes.size() - offset);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return static_cast<std::ptrdiff_t>(count);
}

bool FakeFolders::listFolder(const char* path, const FolderVisitor& visitor)
{
    listed.emplace_back(path);
    std::string prefix = path;
    if (prefix == ".") {
        prefix.clear();
    }
    // The working folder exists even when empty; any other folder needs a file in it.
    bool any = prefix.empty();
    for (const auto& [name, bytes] : files) {
        // For "d/", the file "d/a.cpg" is visited as "a.cpg", while "d/e/x" lies in a deeper
        // folder and is passed over.
        if (name.compare(0, prefix.size(), prefix) == 0 && name.find('/', prefix.size()) == std::string::npos &&
            name.size() > prefix.size()) {
            visitor.visit(std::string_view{name}.substr(prefix.size()));
            any = true;
        }
    }
    return any;
}

std::size_t FakeFolders::folderLength(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // The slash is included: "d/A.DBF" gives 2.
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace kelvor::test
