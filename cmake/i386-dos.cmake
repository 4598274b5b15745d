# Builds the DOS program, KELVOR.COM, with Debian's g++-i686-linux-gnu: the
# compiler and the system. The flags that make code for real mode on a 386
# and the link at offset 0x100 are the project's, set on its targets by
# src/dos/dos.cmake, so that a build folder takes a change to them at its
# next build.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(KELVOR_DOS ON)
# The output buffer lives on the stack, within the one segment.
set(KELVOR_OUTPUT_BUFFER_BYTES 4096)
# There is no C library, no C++ runtime and no start-up for DOS to link a
# test program with: the compiler's checks build a library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
