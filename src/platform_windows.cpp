#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "system_platform.hpp"

// The C runtime leaves wildcards in the arguments as typed: the path is
// opened exactly as given, never matched against the directory.
extern "C" {
int _dowildcard = 0;
}

namespace kelvor {

FileHandle SystemFiles::open(const char* path)
{
    // A directory cannot be opened as a file here: the open itself fails.
    const int descriptor = ::_open(path, _O_RDONLY | _O_BINARY);
    return descriptor < 0 ? noFileHandle : descriptor;
}

std::ptrdiff_t SystemFiles::read(FileHandle file, std::span<std::uint8_t> buffer)
{
    // A pipe may hand over less than was asked before its end: ask again
    // until the request is met or the file ends.
    std::size_t delivered = 0;
    while (delivered < buffer.size()) {
        const int count = ::_read(file, buffer.data() + delivered, static_cast<unsigned>(buffer.size() - delivered));
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        delivered += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(delivered);
}

int SystemFiles::close(FileHandle file)
{
    return ::_close(file) == 0 ? 0 : -1;
}

// Text mode: the runtime writes each line end as 0x0D 0x0A, the console's
// own convention, and passes every other byte unchanged.
SystemOutput::SystemOutput(int descriptor) noexcept : descriptor_{descriptor}
{
    ::_setmode(descriptor_, _O_TEXT);
}

void SystemOutput::writeOut(std::string_view bytes)
{
    while (!bytes.empty() && !failed_) {
        const int count = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(bytes.size()));
        if (count <= 0) {
            failed_ = true;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace kelvor
