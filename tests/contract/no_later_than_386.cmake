# The DOS program holds no instruction of a processor later than the 386: its
# code, disassembled as real-mode code, against the instructions that the
# 486, the Pentium and their successors brought (and any MMX or SSE one),
# and none of the x87 coprocessor, which most 386 machines lacked.
# cmake -DPROGRAM=build/dos/kelvor -P no_later_than_386.cmake
find_program(OBJDUMP NAMES i686-linux-gnu-objdump objdump REQUIRED)
execute_process(COMMAND "${OBJDUMP}" -d -m i8086 "${PROGRAM}" OUTPUT_VARIABLE code RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT code MATCHES "<_start>:")
    message(FATAL_ERROR "cannot disassemble ${PROGRAM}")
endif()
string(REGEX MATCHALL "\tf(ld|st|i?add|i?sub|i?mul|i?div|u?com|xch|chs|abs|sqrt|rndint|scale|prem|xtract|sin|cos|ptan|patan|yl2x|2xm1|n?init|n?stsw|n?stcw|ldcw|n?clex|free|n?save|rstor|ldenv|n?stenv|wait|tst|xam|bld|bstp|ild|ist)[a-z0-9]*[ \t\n]" x87 "${code}")
if(x87)
    list(REMOVE_DUPLICATES x87)
    message(FATAL_ERROR "x87 instructions: ${x87}")
endif()
string(REGEX MATCHALL "\t(bswap|cmpxchg[a-z0-9]*|xadd|invd|wbinvd|invlpg|cpuid|rdtsc[a-z]*|rdmsr|wrmsr|rdpmc|rsm|cmov[a-z]+|fcmov[a-z]+|fcomip?|fucomip?|ud2|sysenter|sysexit|syscall|movbe|popcnt|lzcnt|tzcnt|fxsave|fxrstor|[a-z]*xmm|[a-z]*mm[0-7])[ \t\n]" later "${code}")
if(later)
    list(REMOVE_DUPLICATES later)
    message(FATAL_ERROR "instructions later than the 386: ${later}")
endif()
string(REGEX MATCHALL "\n *[0-9a-f]+:\t" lines "${code}")
list(LENGTH lines count)
message(STATUS "${count} instructions, none later than the 386 and none of the x87")
