/* A .COM program: one segment for code, data and stack, loaded at offset
   0x100 after the program segment prefix. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack holds the deepest chain of calls and, beside it, what DOS and
   the interrupts that come while the program runs take of it
   (kelvorRoomForDos). After each link, stack_depth.cmake adds up the frames
   of the deepest chain from main, from the compiler's call graphs, and fails
   the build where they leave less than that room; and no one frame may be
   larger than kelvorLargestFrame (-Werror=frame-larger-than, which
   CMakeLists.txt reads from here). Measured (GCC 12, -Os): runProcess's
   frame, which holds the 4 KiB output buffer, 4,256 bytes; the deepest
   chain of KELVOR.COM, through it, a field line and the stream down to the
   int 21h call, 5,692 bytes; the contract program's, 5,852, through its
   main, the largest frame (4,784). */
kelvorLargestFrame = 4864;
kelvorRoomForDos = 1K;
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
ASSERT(kelvorStackSize >= kelvorLargestFrame + kelvorRoomForDos, "the stack must hold the largest frame and the room for DOS")
ASSERT(kelvorInitArrayEnd == kelvorInitArrayStart, "a static constructor: the DOS start-up runs none")
ASSERT(kelvorStackTop <= 0xFFF0, "the program and its stack must fit in one 64 KiB segment")
