# The check of a WASI module's layout after its link (cmake/wasi_layout.cmake)
# on modules made here, byte by byte, in hexadecimal: one case a run.
#   cmake -DCHECK=wasi_layout.cmake -DCASE=name -P wasi_layout_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/support/check_outcome.cmake)

# The header; a memory of 5 pages; the stack pointer, a mutable i32 that
# starts at 262144 (LEB128 80 80 10); two data segments, at 262144 and at
# 263136 (E0 87 10).
set(header 0061736d01000000)
set(memory 0503010005)
set(stack_pointer 0608017f01418080100b)
set(data 0b120200418080100b02abcd0041e087100b0100)
set(stack 262144)
if(CASE STREQUAL "the_stack_first_then_the_data")
    set(module ${header}${memory}${stack_pointer}${data})
    set(expected PASSES "a stack of 262144 bytes, then 2 data segments above it")
elseif(CASE STREQUAL "data_below_the_top_of_the_stack")
    # The second segment at 4096 (80 20).
    set(module ${header}${memory}${stack_pointer}0b110200418080100b02abcd004180200b0100)
    set(expected FAILS "data segment 2 at 4096 lies below the top of the stack \\(262144\\)")
elseif(CASE STREQUAL "a_passive_segment")
    # The second segment passive (flags 1), placed by no address of its own:
    # 65 bytes, whose count (41) reads as the constant's opcode where the
    # flags are not looked at.
    string(REPEAT 00 65 bytes)
    set(module ${header}${memory}${stack_pointer}0b4d0200418080100b02abcd0141${bytes})
    set(expected FAILS "data segment 2 is not placed at a constant address")
elseif(CASE STREQUAL "a_segment_of_a_memory_named_by_its_index")
    # The second segment with a memory index (flags 2), a form the check
    # does not read: of memory 65, whose index (41) reads as the constant's
    # opcode where the flags are not looked at.
    set(module ${header}${memory}${stack_pointer}0b130200418080100b02abcd024141e087100b0100)
    set(expected FAILS "data segment 2 is not placed at a constant address")
elseif(CASE STREQUAL "a_stack_of_another_size")
    set(module ${header}${memory}${stack_pointer}${data})
    set(stack 65536)
    set(expected FAILS "the stack's top is at 262144, not at the 65536 bytes stated")
elseif(CASE STREQUAL "a_first_global_that_is_no_stack_pointer")
    set(module ${header}${memory}0608017f00418080100b${data})
    set(expected FAILS "its first global is no stack pointer")
elseif(CASE STREQUAL "no_stack_pointer")
    set(module ${header}${memory}${data})
    set(expected FAILS "has no stack pointer")
elseif(CASE STREQUAL "no_module")
    set(module 7f454c4601010100)
    set(expected FAILS "is no WebAssembly module")
else()
    message(FATAL_ERROR "no case ${CASE}")
endif()

kelvor_expect_check(EXPECTED ${expected} COMMAND ${CMAKE_COMMAND} -DMODULE_HEX=${module} -DSTACK_BYTES=${stack} -P ${CHECK})
