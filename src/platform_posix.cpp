#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system_platform.hpp"

namespace kelvor {

namespace {

// The file's type bits, or 0 when they cannot be had.
mode_t fileType(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 ? status.st_mode & S_IFMT : 0;
}

}  // namespace

FileHandle SystemFiles::open(const char* path)
{
    int descriptor = -1;
    do {
        descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return noFileHandle;
    }
    // Linux opens a directory read-only without complaint; as a table file
    // it is one that cannot be opened.
    if (fileType(descriptor) == S_IFDIR) {
        ::close(descriptor);
        return noFileHandle;
    }
    return descriptor;
}

std::ptrdiff_t SystemFiles::read(FileHandle file, std::span<std::uint8_t> buffer)
{
    std::size_t delivered = 0;
    while (delivered < buffer.size()) {
        const ssize_t count = ::read(file, buffer.data() + delivered, buffer.size() - delivered);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (count == 0) {
            break;
        }
        delivered += static_cast<std::size_t>(count);
        // A regular file delivers a short count only at its end, so asking
        // again would cost a read for nothing. A pipe, a FIFO or a terminal
        // may hand over less before its end: there the request goes on.
        if (delivered < buffer.size() && fileType(file) == S_IFREG) {
            break;
        }
    }
    return static_cast<std::ptrdiff_t>(delivered);
}

int SystemFiles::close(FileHandle file)
{
    return ::close(file) == 0 ? 0 : -1;
}

SystemOutput::SystemOutput(int descriptor) noexcept : descriptor_{descriptor} {}

void SystemOutput::writeOut(std::string_view bytes)
{
    // After a failure the rest is dropped: the stream has lost its order.
    while (!bytes.empty() && !failed_) {
        const ssize_t count = ::write(descriptor_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            failed_ = true;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace kelvor
