#pragma once

#include <cstdint>

namespace kelvor::dos {

// The registers of one int 21h call: what goes in, and what comes back in
// the same places, with the carry flag that DOS sets on a failure. DS and ES
// are the program's one segment, so a pointer is its offset: a call that
// takes DS:DX (a name, a buffer) is given `address`, which the call puts in
// DX.
struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    const void* address = nullptr;
    bool carry = false;
};

// int 21h, the DOS function call, with `registers` in and out. The unit
// tests put a model of DOS in its place.
void callDos(Registers& registers);

// The offset of a pointer in the program's segment.
inline std::uint16_t offsetOf(const void* pointer)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace kelvor::dos
