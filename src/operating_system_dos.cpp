#include <cstddef>
#include <cstdint>

#include "dos_conventions.hpp"
#include "dos_machine.hpp"
#include "system_calls.hpp"

namespace kelvor {

namespace {

using dos::callDos;
using dos::offsetOf;
using dos::Registers;

std::uint16_t requestSize(std::size_t size)
{
    return static_cast<std::uint16_t>(size < 0xFFFF ? size : 0xFFFF);
}

// int 21h, AH = 40h: writes CX bytes from DS:DX to handle BX; AX is the
// count written.
std::ptrdiff_t writeHandle(int handle, std::string_view bytes)
{
    // A write of no bytes would cut a file short at its position.
    if (bytes.empty()) {
        return 0;
    }
    Registers registers{.ax = 0x4000, .bx = static_cast<std::uint16_t>(handle), .cx = requestSize(bytes.size()),
                        .dx = offsetOf(bytes.data())};
    callDos(registers);
    return registers.carry ? callFailed : registers.ax;
}

}  // namespace

OperatingSystem::OperatingSystem() noexcept = default;

// int 21h, AX = 3D00h: opens the file named at DS:DX for reading only, in
// the default sharing mode; AX is the handle. A DOS handle translates
// nothing: a file is read in binary. A directory cannot be opened.
int OperatingSystem::open(const char* path)
{
    Registers registers{.ax = 0x3D00, .dx = offsetOf(path)};
    callDos(registers);
    return registers.carry ? -1 : registers.ax;
}

// int 21h, AX = 4400h: the device information of handle BX in DX, whose bit
// 7 is set for a character device (the console, NUL, a printer). Anything
// else is a disk file.
FileKind OperatingSystem::kind(int descriptor)
{
    Registers registers{.ax = 0x4400, .bx = static_cast<std::uint16_t>(descriptor)};
    callDos(registers);
    return registers.carry || (registers.dx & 0x80U) != 0 ? FileKind::other : FileKind::regular;
}

// int 21h, AH = 3Fh: reads CX bytes from handle BX into DS:DX; AX is the
// count read, 0 at the end of the file.
std::ptrdiff_t OperatingSystem::read(int descriptor, std::span<std::uint8_t> buffer)
{
    Registers registers{.ax = 0x3F00, .bx = static_cast<std::uint16_t>(descriptor), .cx = requestSize(buffer.size()),
                        .dx = offsetOf(buffer.data())};
    callDos(registers);
    return registers.carry ? callFailed : registers.ax;
}

// Standard output and standard error are text streams, as on every DOS
// program: each line end goes out as 0x0D 0x0A.
std::ptrdiff_t OperatingSystem::write(int descriptor, std::string_view bytes)
{
    if (descriptor == standardOutput || descriptor == standardError) {
        return writeAsText(descriptor, bytes, writeHandle);
    }
    return writeHandle(descriptor, bytes);
}

// int 21h, AH = 3Eh: closes handle BX.
int OperatingSystem::close(int descriptor)
{
    Registers registers{.ax = 0x3E00, .bx = static_cast<std::uint16_t>(descriptor)};
    callDos(registers);
    return registers.carry ? -1 : 0;
}

}  // namespace kelvor
