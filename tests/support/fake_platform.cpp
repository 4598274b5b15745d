/*
 * Plays a table file and an output stream in memory. Reads move one cursor over the contents, and
 * neither opening nor closing puts it back, so a second open reads on where the last read stopped.
 */
#include "fake_platform.hpp"

#include <algorithm>

namespace kelvor::testing {

FileHandle FakeFiles::open(const char* path)
{
    openedPaths.emplace_back(path);
    return openFails ? noFileHandle : handle;
}

std::ptrdiff_t FakeFiles::read(FileHandle file, std::span<std::uint8_t> buffer)
{
    readRequests.push_back(buffer.size());
    if (file != handle || failingRead == static_cast<int>(readRequests.size())) {
        return -1;
    }
    const std::size_t count = std::min(buffer.size(), contents_.size() - position);
    std::copy_n(contents_.begin() + static_cast<std::ptrdiff_t>(position), count, buffer.begin());
    position += count;
    return static_cast<std::ptrdiff_t>(count);
}

int FakeFiles::close(FileHandle file)
{
    ++closeCount;
    return file != handle || closeFails ? -1 : 0;
}

void FakeOutput::write(std::string_view bytes)
{
    if (capacity && text.size() + bytes.size() > *capacity) {
        // The part that fits is kept: with a capacity of 10 and 8 bytes held, a write of 5 adds 2.
        text.append(bytes.substr(0, *capacity - text.size()));
        failed_ = true;
        return;
    }
    text.append(bytes);
}

bool FakeOutput::finish()
{
    ++finishCount;
    return !failed_;
}

}  // namespace kelvor::testing
