# Builds the DOS program, KELVOR.COM, with Debian's g++-i686-linux-gnu: code
# for real mode on a 386 or later, freestanding, linked at offset 0x100 by
# src/dos/dos.ld and written out as a flat image. -m16 keeps the compiler's
# 32-bit code and has the assembler add an operand- or address-size prefix
# where an instruction needs one in a 16-bit segment; string instructions
# get none and so address through SI, DI and CX alone, which is right
# because the whole program lies within its one 64 KiB segment.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(KELVOR_DOS ON)
# The output buffer lives on the stack, within the one segment.
set(KELVOR_OUTPUT_BUFFER_BYTES 4096)
# There is no C library, no C++ runtime and no start-up for DOS to link a
# test program with: the compiler's checks build a library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# -march=i386: no instruction of a later processor. -ffreestanding: no C
# library behind the standard headers. -fno-exceptions, -fno-rtti,
# -fno-threadsafe-statics: no C++ runtime. -fno-pic: the segment is the
# address space, so no global offset table. -fno-stack-protector and
# -fno-asynchronous-unwind-tables: nothing to guard or unwind with.
# Sections per function, so the link keeps only what is called. The one
# segment is code, data and stack at once, which the linker would warn of.
# -mno-80387: most 386 machines had no coprocessor, so an x87 instruction
# is a build error. (The largest frame is held to the linker script's
# budget in CMakeLists.txt.)
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -mno-80387 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none -Wl,-T,\"${CMAKE_CURRENT_LIST_DIR}/../src/dos/dos.ld\"")
