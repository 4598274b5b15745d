#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system_calls.hpp"

namespace kelvor {

namespace {

std::ptrdiff_t countOrCause(ssize_t count)
{
    if (count >= 0) {
        return count;
    }
    return errno == EINTR ? callInterrupted : callFailed;
}

}  // namespace

OperatingSystem::OperatingSystem() noexcept = default;

int OperatingSystem::open(const char* path)
{
    int descriptor = -1;
    // An open can be interrupted only on a FIFO or a device; retrying it here
    // keeps the seam's contract to two outcomes.
    do {
        descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor < 0 ? -1 : descriptor;
}

FileKind OperatingSystem::kind(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return FileKind::other;
    }
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return FileKind::regular;
    case S_IFDIR:
        return FileKind::directory;
    default:
        return FileKind::other;
    }
}

std::ptrdiff_t OperatingSystem::read(int descriptor, std::span<std::uint8_t> buffer)
{
    return countOrCause(::read(descriptor, buffer.data(), buffer.size()));
}

std::ptrdiff_t OperatingSystem::write(int descriptor, std::string_view bytes)
{
    return countOrCause(::write(descriptor, bytes.data(), bytes.size()));
}

int OperatingSystem::close(int descriptor)
{
    return ::close(descriptor) == 0 ? 0 : -1;
}

}  // namespace kelvor
