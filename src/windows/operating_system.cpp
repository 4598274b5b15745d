#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>
#include <cstdlib>

#include "system_calls.hpp"
#include "arguments.hpp"

// The C runtime leaves wildcards in the arguments as typed: the path is
// opened exactly as given, never matched against the directory.
extern "C" {
int _dowildcard = 0;
}

namespace kelvor {

namespace {

// The runtime's calls take an unsigned int count.
unsigned requestSize(std::size_t size)
{
    return size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
}

}  // namespace

// Text mode on the standard streams: the runtime writes each line end as
// 0x0D 0x0A, the console's own convention, and every other byte unchanged.
OperatingSystem::OperatingSystem() noexcept
{
    ::_setmode(standardOutput, _O_TEXT);
    ::_setmode(standardError, _O_TEXT);
}

int OperatingSystem::open(const char* path)
{
    // The path comes in UTF-8, or carried with a surrogate of its own (see
    // entry.cpp), and is opened by its wide name, so that a name
    // outside the ANSI code page is found.
    const std::size_t units = wideNameUnits(path);
    auto* const name = static_cast<wchar_t*>(units > 0 ? std::malloc(sizeof(wchar_t) * units) : nullptr);
    if (name == nullptr) {
        return -1;
    }
    toWideName(path, {name, units});
    // Binary mode: a 0x1A byte or a 0x0D 0x0A pair in a record is data. A
    // directory cannot be opened as a file here: the open itself fails.
    const int descriptor = ::_wopen(name, _O_RDONLY | _O_BINARY);
    std::free(name);
    return descriptor < 0 ? -1 : descriptor;
}

FileKind OperatingSystem::kind(int descriptor)
{
    struct _stat status {};
    if (::_fstat(descriptor, &status) != 0) {
        return FileKind::other;
    }
    switch (status.st_mode & _S_IFMT) {
    case _S_IFREG:
        return FileKind::regular;
    case _S_IFDIR:
        return FileKind::directory;
    default:
        return FileKind::other;
    }
}

std::ptrdiff_t OperatingSystem::read(int descriptor, std::span<std::uint8_t> buffer)
{
    const int count = ::_read(descriptor, buffer.data(), requestSize(buffer.size()));
    return count < 0 ? callFailed : count;
}

std::ptrdiff_t OperatingSystem::write(int descriptor, std::string_view bytes)
{
    const int count = ::_write(descriptor, bytes.data(), requestSize(bytes.size()));
    return count < 0 ? callFailed : count;
}

int OperatingSystem::close(int descriptor)
{
    return ::_close(descriptor) == 0 ? 0 : -1;
}

}  // namespace kelvor
