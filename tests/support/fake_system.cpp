/*
 * Answers the system calls from memory. Reads and writes of standard output log the requested size
 * before the outcome is decided, so the log's length is the call's number, counted from 1, and a
 * failed or interrupted call is counted although it moves no bytes.
 */
#include "fake_system.hpp"

#include <algorithm>

namespace kelvor::test {

int FakeSystem::open(const char* path)
{
    openedPaths.emplace_back(path);
    return openFails ? -1 : tableDescriptor;
}

FileKind FakeSystem::kind(int descriptor)
{
    return descriptor == tableDescriptor ? fileKind : FileKind::other;
}

std::ptrdiff_t FakeSystem::read(int descriptor, std::span<std::uint8_t> buffer)
{
    readRequests.push_back(buffer.size());
    const auto call = static_cast<int>(readRequests.size());
    if (descriptor != tableDescriptor || failingRead == call) {
        return callFailed;
    }
    if (interruptedRead == call) {
        return callInterrupted;
    }
    // With 15 bytes of contents, pieces of 10 and a buffer of 32, reads yield 10, then 5, then 0
    // at the end.
    const std::size_t count = std::min({buffer.size(), readPiece, contents_.size() - position});
    std::copy_n(contents_.begin() + static_cast<std::ptrdiff_t>(position), count, buffer.begin());
    position += count;
    return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t FakeSystem::write(int descriptor, std::string_view bytes)
{
    if (descriptor == standardError) {
        errors.append(bytes);
        return static_cast<std::ptrdiff_t>(bytes.size());
    }
    if (descriptor != standardOutput) {
        return callFailed;
    }
    outputWrites.push_back(bytes.size());
    const auto call = static_cast<int>(outputWrites.size());
    if (failingWrite == call || output.size() >= outputCapacity) {
        return callFailed;
    }
    if (interruptedWrite == call) {
        return callInterrupted;
    }
    // A writePiece of 0 makes the call take nothing and return 0.
    const std::size_t count = std::min({bytes.size(), writePiece, outputCapacity - output.size()});
    output.append(bytes.substr(0, count));
    return static_cast<std::ptrdiff_t>(count);
}

int FakeSystem::close(int descriptor)
{
    ++closeCount;
    return descriptor != tableDescriptor || closeFails ? -1 : 0;
}

}  // namespace kelvor::test
