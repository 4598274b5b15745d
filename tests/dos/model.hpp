#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kelvor::dos::test {

// A model of what the DOS layer asks of DOS through int 21h, in place of the
// real call (callDos) while one exists: files by name, some read-only; the
// console, in cooked mode (a write ends at a 0x1A, as MS-DOS and FreeDOS
// end it) or raw; NUL; handles 0 to 2 on the console, or redirected to a
// file; a disk that fills up and writes that come up short. Open (3Dh),
// close (3Eh), read (3Fh), write (40h) and IOCTL 4400h and 4401h; any other
// call fails the test. Each call is logged.
class DosModel {
public:
    DosModel();
    ~DosModel();
    DosModel(const DosModel&) = delete;
    DosModel& operator=(const DosModel&) = delete;

    struct File {
        std::string bytes;
        bool readOnly = false;
    };
    std::map<std::string, File> files;

    // What the console shows, and its mode.
    std::string console;
    bool consoleRaw = false;

    // A write takes at most this many bytes; a file grows by at most
    // diskRoom bytes in all.
    std::size_t mostAWrite = std::numeric_limits<std::size_t>::max();
    std::size_t diskRoom = std::numeric_limits<std::size_t>::max();

    // Makes `handle` (standard output, say) a handle on the file `name`,
    // made empty, as a parent's redirection does.
    void redirect(std::uint16_t handle, const std::string& name);

    // Each call as "AX BX CX", in hexadecimal, with the name opened.
    std::vector<std::string> calls;

    struct Handle {
        enum class Kind { console, nul, file } kind = Kind::console;
        std::string name;
        std::size_t position = 0;
        std::uint8_t access = 0;  // 0 read, 1 write, 2 both
    };
    std::map<std::uint16_t, Handle> handles;
};

}  // namespace kelvor::dos::test
