#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvor::dos::test {

// A model of what the DOS layer asks of DOS through int 21h, in place of the
// real call (callDos) while one exists: files by name, some read-only; the
// console, in cooked mode (a write ends at a 0x1A, as MS-DOS and FreeDOS
// end it) or raw; NUL; handles 0 to 2 on the console, or redirected to a
// file; a disk that fills up and writes that come up short; a ^C pressed
// at a chosen moment. Open (3Dh), close (3Eh), read (3Fh), write (40h),
// IOCTL 4400h and 4401h (a character device's information word carries its
// driver's attribute bits in DH, and 4401h refuses a word whose DH is not 0,
// as DOS does), BREAK's state (3300h, 3301h); any other call fails the
// test. Each call is logged, and any one of them can be made to fail.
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

    // The call (its AX; for 3Dh, 3Fh and 40h its AH with AL 0) that fails,
    // with this error in AX.
    std::optional<std::uint16_t> failingCall;
    std::uint16_t failingError = 0;

    // BREAK ON: DOS checks for a ^C at every call (but 33h); BREAK OFF: only
    // at a read or write of a console in cooked mode.
    bool breakOn = true;
    // A ^C is pressed just before the call of this number (from 0) and taken
    // at the first call that checks for it: the program ends there through
    // int 23h, and `ended` holds the console's mode and BREAK at that moment.
    // The program on the host goes on, but a real one would not.
    std::optional<std::size_t> controlCBeforeCall;
    bool controlCPending = false;
    struct Ending {
        bool consoleRaw = false;
        bool breakOn = false;
    };
    std::optional<Ending> ended;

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
