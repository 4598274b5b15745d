// The int 21h call, the DOS program's one way to its system, with its
// register contract (machine.hpp).

#include "machine.hpp"

namespace kelvor::dos {

// In: AX, BX, CX, and DX or the address's offset. Out: the same four and
// the carry flag. DOS may read or write any memory it is pointed at.
void callDos(Registers& registers)
{
    if (registers.address != nullptr) {
        registers.dx = offsetOf(registers.address);
    }
    bool carry = false;
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx), "=@ccc"(carry)
                 :
                 : "memory");
    registers.carry = carry;
}

}  // namespace kelvor::dos
