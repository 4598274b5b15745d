/* A .COM program: one segment for code, data and stack, loaded at offset
   0x100 after the program segment prefix. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack holds the deepest chain of calls: the frame of runProcess, which
   holds the 4 KiB output buffer, and the frames above and below it. No frame
   may be larger than kelvorLargestFrame: cmake/i386-dos.cmake reads it from
   here for -Werror=frame-larger-than. The other frames of the deepest chain
   (main, run, writeFieldLine, print, writePieces, the stream, writeAsText,
   the DOS write and int 21h) measured 1,488 bytes with -fstack-usage (GCC
   12, -Os); kelvorOtherFrames allows for them, and the rest of the stack for
   DOS and the interrupts that come while the program runs. The largest
   frame is the contract program's main (4,784 bytes); the program's own is
   runProcess's (4,256). */
kelvorLargestFrame = 4864;
kelvorOtherFrames = 2K;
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
    /* What the memory block must hold, PSP included, in paragraphs: the
       256-byte PSP, the image, the BSS (the argument vector and its text
       among it) and the stack. */
    kelvorParagraphs = kelvorStackTop / 16;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.got*) *(.dynamic) }
}
ASSERT(kelvorStackSize >= kelvorLargestFrame + kelvorOtherFrames + 1K, "the stack must hold the deepest chain of calls, and 1 KiB for DOS")
ASSERT(kelvorInitArrayEnd == kelvorInitArrayStart, "a static constructor: the DOS start-up runs none")
ASSERT(kelvorStackTop <= 0xFFF0, "the program and its stack must fit in one 64 KiB segment")
