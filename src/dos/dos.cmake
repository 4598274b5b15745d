# The DOS build's rules, for every target of a build configured with
# cmake/i386-dos.cmake: code for real mode on a 386 or later, freestanding,
# linked at offset 0x100 by dos.ld and written out as a flat image. Set on
# the targets, not in the toolchain's first flags, so that a build folder
# made before a change to them takes it at its next build.
#
# -m16 keeps the compiler's 32-bit code and has the assembler add an
# operand- or address-size prefix where an instruction needs one in a 16-bit
# segment; string instructions get none and so address through SI, DI and
# CX alone, which is right because the whole program lies within its one
# 64 KiB segment. -march=i386: no instruction of a later processor.
# -mno-80387: most 386 machines had no coprocessor, so an x87 instruction is
# a build error. -ffreestanding: no C library behind the standard headers.
# -fno-exceptions, -fno-rtti, -fno-threadsafe-statics: no C++ runtime.
# -fno-pic: the segment is the address space, so no global offset table.
# -fno-stack-protector and -fno-asynchronous-unwind-tables: nothing to guard
# or unwind with. Sections per function, so the link keeps only what is
# called. The one segment is code, data and stack at once, which the linker
# would warn of.
add_compile_options(-m16 -march=i386 -mno-80387 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)
set(KELVOR_DOS_LAYOUT ${CMAKE_CURRENT_LIST_DIR}/dos.ld)
add_link_options(-nostdlib -static -no-pie -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none
    "-Wl,-T,${KELVOR_DOS_LAYOUT}")

set(KELVOR_SYSTEM_SOURCE src/dos/operating_system.cpp src/dos/conventions.cpp src/dos/machine.cpp src/dos/runtime.cpp)
# The runtime's own loops must not be turned back into calls of themselves.
set_source_files_properties(src/dos/runtime.cpp PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
# No frame may be larger than the stack's budget for one, which the linker
# script states; a change to it configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELVOR_DOS_LAYOUT})
file(STRINGS ${KELVOR_DOS_LAYOUT} kelvor_largest_frame REGEX "^kelvorLargestFrame = [0-9]+;$")
string(REGEX MATCH "[0-9]+" kelvor_largest_frame "${kelvor_largest_frame}")
add_compile_options(-Werror=frame-larger-than=${kelvor_largest_frame})
# Each object's call graph and frame sizes, for the check of the deepest chain.
add_compile_options(-fcallgraph-info=su)
# The entry at offset 0x100 and the command tail's arguments, linked into
# each program itself.
set(KELVOR_START_SOURCE ${CMAKE_CURRENT_LIST_DIR}/entry.cpp ${CMAKE_CURRENT_LIST_DIR}/start.cpp)

# On DOS a program is the flat image of its linked code at offset 0x100,
# once its deepest chain of calls is shown to fit its stack (a program of
# assembly alone, ASSEMBLY, has no call graph to check; FRAMES lists the
# frames of its functions in assembly, see stack_depth.cmake):
#   kelvor_dos_program(target NAME.COM [ASSEMBLY] [FRAMES file])
function(kelvor_dos_program target name)
    cmake_parse_arguments(PARSE_ARGV 2 arg "ASSEMBLY" "FRAMES" "")
    # The layout, the check and its list of frames shape the program: a
    # change to any of them links it again, and so checks it again.
    set(check_script ${PROJECT_SOURCE_DIR}/src/dos/stack_depth.cmake)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KELVOR_DOS_LAYOUT} ${check_script} ${arg_FRAMES})
    set(check "")
    if(NOT arg_ASSEMBLY)
        set(frames "")
        if(arg_FRAMES)
            set(frames -DFRAMES=${arg_FRAMES})
        endif()
        set(check COMMAND ${CMAKE_COMMAND} -DOWN=${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir
            -DCORE=${PROJECT_BINARY_DIR}/CMakeFiles/kelvor_core.dir -DLAYOUT=${KELVOR_DOS_LAYOUT} -DPROGRAM=${name}
            ${frames} -P ${check_script})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD ${check}
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${name}
        WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}> VERBATIM)
endfunction()
