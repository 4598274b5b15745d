// The DOS program's entry at offset 0x100, in assembly, with its register
// contract (the int 21h call is in machine.cpp).
//
// DOS starts a .COM program with CS = DS = ES = SS at its program segment
// prefix (PSP), the image at offset 0x100 and the command tail at 0x80; of
// the 32-bit registers it sets only the lower halves, SP among them. The
// entry, in 8086 code until it knows the processor:
//   1. refuses a processor older than the 386: flags bits 12-15 stay set on
//      an 8086 or 80186 and clear on an 80286 in real mode;
//   2. refuses a memory block too small for the image and the stack: PSP
//      offset 2 holds the first segment beyond the block (kelvorParagraphs,
//      from dos.ld, is the size needed, PSP included);
//   3. moves the stack to its place above the image, the whole of ESP, since
//      the compiler's 32-bit code addresses the stack through it; zeroes the
//      BSS; calls kelvorSplitCommandTail(0x80) (start.cpp), then
//      main(argc, argv); the program has no static constructors to run
//      (dos.ld makes one a link error);
//   4. ends the process with main's status (int 21h, AH = 4Ch).
// Each refusal writes one line on standard error (int 21h, AH = 40h) and
// ends with status 255. The compiler's code that follows is 32-bit code run
// in real mode (-m16), which is why it needs a 386.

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
    .code16gcc
    .previous
)");
