# Builds for Linux against musl, with the system's g++ and Debian's
# musl-tools, statically linked: the program that starts fastest.
#
# musl-tools brings a C library and a wrapper for gcc, but no C++
# headers of its own, so libstdc++'s headers are used with musl's C headers
# in place of glibc's. The program is compiled without exceptions and type
# information and uses only what those headers define inline, so the link
# takes no member of libstdc++, which was built against glibc.
set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE kelvor_gnu_triple OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "-gnu" "-musl" kelvor_musl_triple "${kelvor_gnu_triple}")
find_program(KELVOR_MUSL_GCC musl-gcc)
find_path(KELVOR_MUSL_INCLUDE stdlib.h PATHS /usr/include/${kelvor_musl_triple} NO_DEFAULT_PATH)
# Without musl, the compiler is left as it is and the project says what to
# install, once it has begun (an error here would be followed by another,
# misleading one).
if(NOT KELVOR_MUSL_GCC OR NOT KELVOR_MUSL_INCLUDE)
    set(KELVOR_MUSL_MISSING ON)
    return()
endif()

# The compiler's own header directories, as it reports them: libstdc++'s
# (those with /c++/ in their path, in the compiler's order) and its private
# one (stddef.h, stdarg.h and the intrinsics).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v /dev/null
    OUTPUT_QUIET ERROR_VARIABLE kelvor_search OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "search starts here:\n(.*)End of search list" kelvor_search "${kelvor_search}")
string(REGEX REPLACE "[ \t]*\n[ \t]*" ";" kelvor_search "${CMAKE_MATCH_1}")
set(kelvor_cxx_include_flags "")
foreach(directory IN LISTS kelvor_search)
    if(directory MATCHES "/c\\+\\+/")
        string(APPEND kelvor_cxx_include_flags " -isystem \"${directory}\"")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
    OUTPUT_VARIABLE kelvor_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)

# -nostdinc: no glibc headers. Then, in this order: libstdc++'s headers,
# whose <cstdlib> and the like go on to the C headers with #include_next;
# musl's C headers; the compiler's own. -include: libstdc++'s configuration
# asks __GLIBC_PREREQ, which only glibc defines; under musl the answer is no.
# Each path in double quotes: the flags reach the compiler through a shell,
# and a checkout's path may hold a space.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc${kelvor_cxx_include_flags} -isystem \"${KELVOR_MUSL_INCLUDE}\" \
-isystem \"${kelvor_gcc_include}\" -include \"${CMAKE_CURRENT_LIST_DIR}/musl_glibc_prereq.h\"")
# The link goes through musl-tools' own wrapper, which hands the work to
# g++ (REALGCC) with musl's start files, library and loader in place of
# glibc's. The project links it statically (KELVOR_MUSL), because only the
# static program is free of a loader that Linux distributions do not ship.
set(CMAKE_CXX_LINK_EXECUTABLE
    "env REALGCC=<CMAKE_CXX_COMPILER> ${KELVOR_MUSL_GCC} <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(KELVOR_MUSL ON)
