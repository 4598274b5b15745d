# A build folder made before a change to its port's rules builds with the
# change: in a copy of the source, a folder of PRESET (wasi or dos) is built,
# its rules are changed (the WASI stack's size; the DOS stack check's script
# and the room that dos.ld leaves for DOS), and the next build shows each.
# The preset is the one a user and the release build, with no warnings made
# errors: a DOS frame larger than the stack's budget still fails its build.
#   cmake -DSOURCE=folder -DSCRATCH=folder -DPRESET=wasi|dos -P build_rules_test.cmake
cmake_minimum_required(VERSION 3.25)
set(copy ${SCRATCH}/source)
file(REMOVE_RECURSE ${SCRATCH})
file(COPY ${SOURCE}/ DESTINATION ${copy} PATTERN .git EXCLUDE PATTERN build EXCLUDE PATTERN node_modules EXCLUDE)
set(folder ${copy}/build/${PRESET})

function(build)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder} --target kelvor
        RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the build of ${PRESET} failed:\n${said}")
    endif()
    set(said "${said}" PARENT_SCOPE)
endfunction()
# Replaces `old` with `new` in the copy's `file`, which must hold it.
function(change file old new)
    file(READ ${copy}/${file} text)
    string(FIND "${text}" "${old}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${file} holds no '${old}'")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
    file(WRITE ${copy}/${file} "${text}")
endfunction()
function(expect pattern)
    if(NOT said MATCHES "${pattern}")
        message(FATAL_ERROR "the build after the change did not say '${pattern}':\n${said}")
    endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --preset ${PRESET} WORKING_DIRECTORY ${copy}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring ${PRESET} failed:\n${said}")
endif()
build()
if(PRESET STREQUAL "wasi")
    expect("kelvor.wasm: a stack of 262144 bytes")
    change(cmake/wasi.cmake "set(KELVOR_WASI_STACK_BYTES 262144" "set(KELVOR_WASI_STACK_BYTES 131072")
    build()
    expect("kelvor.wasm: a stack of 131072 bytes")
    execute_process(COMMAND node ${SOURCE}/cmake/wasi_layout.mjs ${folder}/kelvor.wasm 131072 RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the module built after the change has not the stack of 131072 bytes")
    endif()
else()
    expect("KELVOR.COM: the deepest chain takes [0-9]+ of 7168 bytes")
    file(APPEND ${copy}/src/dos/stack_depth.cmake "message(STATUS \"\${PROGRAM}: checked by the changed script\")\n")
    build()
    expect("KELVOR.COM: checked by the changed script")
    change(src/dos/dos.ld "kelvorRoomForDos = 1K;" "kelvorRoomForDos = 2K;")
    build()
    expect("KELVOR.COM: the deepest chain takes [0-9]+ of 6144 bytes")
    file(APPEND ${copy}/src/dos/runtime.cpp
        "extern \"C\" int kelvorTooLargeAFrame(int at)\n{\n    volatile char bytes[5000] = {};\n    return bytes[at];\n}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${folder} --target kelvor
        RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(status EQUAL 0)
        message(FATAL_ERROR "the dos preset built a frame of 5000 bytes:\n${said}")
    endif()
    expect("frame size of [0-9]+ bytes is larger than [0-9]+ bytes")
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "${PRESET}: a folder built before took each change at its next build")
