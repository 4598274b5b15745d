// The DOS program's only assembly: its entry at offset 0x100, the int 21h
// call, and the EXEC call that only the tests' launcher makes
// (dos_machine.hpp).
//
// DOS starts a .COM program with CS = DS = ES = SS at its program segment
// prefix (PSP), the image at offset 0x100 and the command tail at 0x80. The
// entry, in 8086 code until it knows the processor:
//   1. refuses a processor older than the 386: flags bits 12-15 stay set on
//      an 8086 or 80186 and clear on an 80286 in real mode;
//   2. refuses a memory block too small for the image and the stack: PSP
//      offset 2 holds the first segment beyond the block (kelvorParagraphs,
//      from the linker script, is the size needed, PSP included);
//   3. moves the stack to its place above the image, zeroes the BSS, and
//      calls kelvorSplitCommandTail(0x80) (dos_start.cpp), then
//      main(argc, argv); the program has no static constructors to run
//      (cmake/dos.ld makes one a link error);
//   4. ends the process with main's status (int 21h, AH = 4Ch).
// Each refusal writes one line on standard error (int 21h, AH = 40h) and
// ends with status 255. The compiler's code that follows is 32-bit code run
// in real mode (-m16), which is why it needs a 386.

#include "dos_machine.hpp"

asm(R"(
    .section .text.entry, "ax"
    .code16
    .globl _start
_start:
    cld
    pushf
    pop     %ax
    mov     %ax, %cx
    and     $0x0FFF, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      .Lnot386
    mov     %cx, %ax
    or      $0xF000, %ax
    push    %ax
    popf
    pushf
    pop     %ax
    and     $0xF000, %ax
    jz      .Lnot386
    push    %cx
    popf

    mov     0x2, %ax
    mov     %cs, %bx
    sub     %bx, %ax
    cmp     $kelvorParagraphs, %ax
    jb      .LtooLittleMemory

    cli
    movl    $kelvorStackTop, %esp
    sti
    mov     $kelvorBssStart, %di
    mov     $kelvorBssEnd, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb

    pushl   $0x80
    calll   kelvorSplitCommandTail
    addl    $4, %esp
    pushl   $kelvorArgumentVector
    pushl   %eax
    calll   main
    mov     $0x4C, %ah
    int     $0x21

.Lnot386:
    mov     $.LnotA386, %dx
    mov     $.LnotA386End - .LnotA386, %cx
    jmp     .Lrefuse
.LtooLittleMemory:
    mov     $.LnoMemory, %dx
    mov     $.LnoMemoryEnd - .LnoMemory, %cx
.Lrefuse:
    mov     $0x40, %ah
    mov     $2, %bx
    int     $0x21
    mov     $0x4CFF, %ax
    int     $0x21

    .section .rodata.entry, "a"
.LnotA386:
    .ascii  "Kelvor needs a 386 or later processor.\r\n"
.LnotA386End:
.LnoMemory:
    .ascii  "Kelvor: not enough memory.\r\n"
.LnoMemoryEnd:

# kelvorExecute(program, parameters): int 21h, AX = 4B00h, which may leave
# no register as it was, the stack and the segment registers included; they
# are put back from the code segment. Yields AX, with bit 16 the carry.
    .section .text.kelvorExecute, "ax"
    .code16gcc
    .globl  kelvorExecute
kelvorExecute:
    pushl   %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    movl    20(%esp), %edx
    movl    24(%esp), %ebx
    movl    %esp, %cs:.LsavedStack
    movw    $0x4B00, %ax
    int     $0x21
    cli
    movw    %cs, %cx
    movw    %cx, %ds
    movw    %cx, %es
    movw    %cx, %ss
    movl    %cs:.LsavedStack, %esp
    sti
    sbbl    %ecx, %ecx
    andl    $0x10000, %ecx
    movzwl  %ax, %eax
    orl     %ecx, %eax
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    retl
    .section .data.kelvorExecute, "aw"
.LsavedStack:
    .long   0

# kelvorSegment(): the program's one segment.
    .section .text.kelvorSegment, "ax"
    .globl  kelvorSegment
kelvorSegment:
    xorl    %eax, %eax
    movw    %cs, %ax
    retl
    .previous
)");

extern "C" std::uint32_t kelvorExecute(std::uint32_t program, std::uint32_t parameters);
extern "C" std::uint32_t kelvorSegment();

namespace kelvor::dos {

bool execute(const char* program, const void* parameters, std::uint16_t& error)
{
    const std::uint32_t result = kelvorExecute(offsetOf(program), offsetOf(parameters));
    error = static_cast<std::uint16_t>(result & 0xFFFFU);
    return (result & 0x10000U) == 0;
}

std::uint16_t segment()
{
    return static_cast<std::uint16_t>(kelvorSegment());
}

void callDos(Registers& registers)
{
    bool carry = false;
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx), "=@ccc"(carry)
                 :
                 : "memory");
    registers.carry = carry;
}

}  // namespace kelvor::dos
