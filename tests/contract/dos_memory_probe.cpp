// A DOS program that writes the size of the memory block DOS gave it, in
// paragraphs and in decimal, on standard output: PSP offset 2 (the first
// segment beyond the block) less its own segment. Run by the launcher with
// --memory N, it tells what a program there gets of N, so that a case can
// give KELVOR.COM exactly the block it needs, and one paragraph less.

asm(R"(
    .section .text.entry, "ax"
    .code16
    .globl _start
_start:
    mov     0x2, %ax
    mov     %cs, %bx
    sub     %bx, %ax
    mov     $.Ldigits + 5, %di
    mov     $10, %cx
.Lnext:
    xor     %dx, %dx
    div     %cx
    add     $'0', %dl
    dec     %di
    mov     %dl, (%di)
    test    %ax, %ax
    jnz     .Lnext
    mov     %di, %dx
    mov     $.Ldigits + 5, %cx
    sub     %di, %cx
    mov     $0x40, %ah
    mov     $1, %bx
    int     $0x21
    mov     $0x4C00, %ax
    int     $0x21
    .section .bss.probe, "aw", @nobits
.Ldigits:
    .skip   5
    .code16gcc
    .previous
)");
