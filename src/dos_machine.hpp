#pragma once

#include <cstdint>

namespace kelvor::dos {

// The registers of one int 21h call: what goes in, and what comes back in
// the same places, with the carry flag that DOS sets on a failure. DS and ES
// are the program's one segment, so a pointer is its offset.
struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    bool carry = false;
};

// int 21h, the DOS function call, with `registers` in and out.
void callDos(Registers& registers);

// int 21h, AX = 4B00h: runs the program named at `program` with the EXEC
// parameter block at `parameters` and waits for its end. False, with DOS's
// error code in `error`, when it could not be run.
[[nodiscard]] bool execute(const char* program, const void* parameters, std::uint16_t& error);

// The program's one segment: CS, DS, ES and SS alike.
[[nodiscard]] std::uint16_t segment();

// The offset of a pointer in the program's segment, for DX and the like.
inline std::uint16_t offsetOf(const void* pointer)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace kelvor::dos
