/* A .COM program: one segment for code, data and stack, loaded at offset
   0x100 after the program segment prefix. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room for main's frame, the output buffer in it and every call below. */
kelvorStackSize = 8K;

SECTIONS
{
    . = 0x100;
    .text : { *(.text.entry) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    /* The start-up runs no static constructor: there must be none. */
    .init_array : {
        kelvorInitArrayStart = .;
        KEEP(*(SORT(.init_array.*) .init_array .ctors .ctors.*))
        kelvorInitArrayEnd = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        kelvorBssStart = .;
        *(.bss .bss.*) *(COMMON)
        kelvorBssEnd = .;
    }
    . = ALIGN(16);
    . += kelvorStackSize;
    kelvorStackTop = .;
    /* What the memory block must hold, PSP included, in paragraphs. */
    kelvorParagraphs = kelvorStackTop / 16;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.got*) *(.dynamic) }
}
ASSERT(kelvorInitArrayEnd == kelvorInitArrayStart, "a static constructor: the DOS start-up runs none")
ASSERT(kelvorStackTop <= 0xFFF0, "the program and its stack must fit in one 64 KiB segment")
