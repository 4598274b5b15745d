#include <cstddef>
#include <cstdint>
#include <optional>

#include "conventions.hpp"
#include "machine.hpp"
#include "system_calls.hpp"

namespace kelvor {

namespace {

using dos::callDos;
using dos::Registers;

// Bits of a handle's device information (int 21h, AX = 4400h).
constexpr std::uint16_t characterDevice = 0x80;
constexpr std::uint16_t rawMode = 0x20;

std::uint16_t requestSize(std::size_t size)
{
    return static_cast<std::uint16_t>(size < 0xFFFF ? size : 0xFFFF);
}

std::uint16_t handleOf(int descriptor)
{
    return static_cast<std::uint16_t>(descriptor);
}

// int 21h, AX = 4400h: the device information of handle BX, in DX; nothing
// when the handle is not open.
std::optional<std::uint16_t> deviceInformation(int handle)
{
    Registers registers{.ax = 0x4400, .bx = handleOf(handle)};
    callDos(registers);
    return registers.carry ? std::nullopt : std::optional<std::uint16_t>{registers.dx};
}

// int 21h, AX = 4401h: sets the device information of handle BX to DX,
// whose high byte must be 0.
void setDeviceInformation(int handle, std::uint16_t information)
{
    Registers registers{.ax = 0x4401, .bx = handleOf(handle), .dx = static_cast<std::uint16_t>(information & 0xFFU)};
    callDos(registers);
}

// int 21h, AX = 3300h: whether DOS checks for a ^C at every call (BREAK
// ON), in DL.
bool breakChecking()
{
    Registers registers{.ax = 0x3300};
    callDos(registers);
    return (registers.dx & 0xFFU) != 0;
}

// int 21h, AX = 3301h: sets that check, DL = 1 on, 0 off.
void setBreakChecking(bool on)
{
    Registers registers{.ax = 0x3301, .dx = static_cast<std::uint16_t>(on ? 1 : 0)};
    callDos(registers);
}

// int 21h, AH = 40h: writes CX bytes from DS:DX to handle BX; AX is the
// count written.
std::ptrdiff_t writeRequest(int handle, std::string_view bytes)
{
    Registers registers{.ax = 0x4000, .bx = handleOf(handle), .cx = requestSize(bytes.size()), .address = bytes.data()};
    callDos(registers);
    return registers.carry ? callFailed : registers.ax;
}

// A write to a handle. A console or a printer in cooked mode takes 0x1A as
// the end of what it is given and writes nothing after it, so there the
// bytes before a 0x1A go in one request (a short count: the stream asks
// again), and the 0x1A alone, with the device in raw mode just for it.
// A ^C taken in that window would end the program through int 23h with the
// device left raw, so BREAK is off for it: DOS then checks for a ^C only at
// a console's cooked reads and writes, and a ^C pressed in the window is
// taken at the next of them, with the device as it was. (A handler of int
// 23h of our own for the window would drop that ^C.)
std::ptrdiff_t writeHandle(int handle, std::string_view bytes)
{
    // A write of no bytes would cut a file short at its position.
    if (bytes.empty()) {
        return 0;
    }
    const std::size_t endOfFile = bytes.find('\x1A');
    if (endOfFile == std::string_view::npos) {
        return writeRequest(handle, bytes);
    }
    const std::optional<std::uint16_t> information = deviceInformation(handle);
    if (!information || (*information & characterDevice) == 0 || (*information & rawMode) != 0) {
        return writeRequest(handle, bytes);
    }
    if (endOfFile > 0) {
        return writeRequest(handle, {bytes.data(), endOfFile});
    }
    const bool breakWasOn = breakChecking();
    setBreakChecking(false);
    setDeviceInformation(handle, *information | rawMode);
    const std::ptrdiff_t count = writeRequest(handle, {bytes.data(), 1});
    setDeviceInformation(handle, *information);
    setBreakChecking(breakWasOn);
    return count;
}

}  // namespace

OperatingSystem::OperatingSystem() noexcept = default;

// int 21h, AX = 3D00h: opens the file named at DS:DX for reading only (AL =
// 0), in the default sharing mode; AX is the handle. A DOS handle translates
// nothing: a file is read in binary. A directory cannot be opened.
int OperatingSystem::open(const char* path)
{
    Registers registers{.ax = 0x3D00, .address = path};
    callDos(registers);
    return registers.carry ? -1 : registers.ax;
}

// A character device (the console, NUL, a printer) is `other`; anything
// else is a disk file.
FileKind OperatingSystem::kind(int descriptor)
{
    const std::optional<std::uint16_t> information = deviceInformation(descriptor);
    return !information || (*information & characterDevice) != 0 ? FileKind::other : FileKind::regular;
}

// int 21h, AH = 3Fh: reads CX bytes from handle BX into DS:DX; AX is the
// count read, 0 at the end of the file.
std::ptrdiff_t OperatingSystem::read(int descriptor, std::span<std::uint8_t> buffer)
{
    Registers registers{
        .ax = 0x3F00, .bx = handleOf(descriptor), .cx = requestSize(buffer.size()), .address = buffer.data()};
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
    Registers registers{.ax = 0x3E00, .bx = handleOf(descriptor)};
    callDos(registers);
    return registers.carry ? -1 : 0;
}

}  // namespace kelvor
