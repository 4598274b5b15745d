# Builds kelvor.wasm, the program as a WebAssembly module for any WASI
# runtime (preview 1), with Debian's clang and its wasm32 packages:
# wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32 and
# libclang-rt-14-dev-wasm32, linked by lld's wasm-ld. The C library is
# wasi-libc's, so the program makes the POSIX system calls, which it
# translates into the WASI ones.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
set(KELVOR_WASI ON)
# Main's output buffer is on the stack: a stack of 256 KiB, which the
# project puts below the data (the link's options are set on its targets,
# and each module's layout is checked after its link).
set(KELVOR_WASI_STACK_BYTES 262144)
