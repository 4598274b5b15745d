// The DOS half of the runner of the DOS cases (tests/contract/dosbox-run):
// what DOSBox's own shell cannot do. Reads D:\CASE.BIN (the program's path
// and a 0x00; then three numbers of two bytes, low first: the memory to
// leave it in paragraphs, 0 for all there is; the tail's length byte as
// given, FFFFh for the tail's own length; the upper half of ESP at the EXEC;
// then the command tail, exactly), runs the program by EXEC with that tail,
// standard output into D:\OUT.TXT and standard error into D:\ERR.TXT, and
// writes its exit status, as DOS hands it to a parent, into D:\STATUS.TXT.
//
// It has an entry of its own, not the program's, so that a fault in the
// program's entry shows in the program's cases and not as a launcher that
// cannot start: it only moves the stack (ESP whole), zeroes the BSS and
// calls main.

#include <array>
#include <cstddef>
#include <cstdint>

#include "dos/machine.hpp"
#include "literal.hpp"
#include "system_calls.hpp"
#include "system_services.hpp"

asm(R"(
    .section .text.entry, "ax"
    .code16
    .globl _start
_start:
    cld
    cli
    movl    $kelvorStackTop, %esp
    sti
    mov     $kelvorBssStart, %di
    mov     $kelvorBssEnd, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb
    calll   main
    mov     $0x4C, %ah
    int     $0x21

# launcherExecute(program, parameters, espHigh): int 21h, AX = 4B00h, with
# ESP's upper half set to espHigh, as a parent may leave it. The EXEC may
# leave no register as it was, the stack and the segment registers
# included; they are put back from the code segment. Yields AX, with bit 16
# the carry.
    .code16gcc
    .section .text.launcherExecute, "ax"
    .globl  launcherExecute
launcherExecute:
    pushl   %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    movl    20(%esp), %edx
    movl    24(%esp), %ebx
    movl    28(%esp), %ecx
    movl    %esp, %cs:.LsavedStack
    shll    $16, %ecx
    movzwl  %sp, %esp
    orl     %ecx, %esp
    movw    $0x4B00, %ax
    int     $0x21
    cli
    movw    %cs, %cx
    movw    %cx, %ds
    movw    %cx, %es
    movw    %cx, %ss
    movl    %cs:.LsavedStack, %esp
    sti
    sbbl    %ecx, %ecx
    andl    $0x10000, %ecx
    movzwl  %ax, %eax
    orl     %ecx, %eax
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    retl
    .section .data.launcherExecute, "aw"
.LsavedStack:
    .long   0

# launcherSegment(): the program's one segment.
    .section .text.launcherSegment, "ax"
    .globl  launcherSegment
launcherSegment:
    xorl    %eax, %eax
    movw    %cs, %ax
    retl
    .previous
)");

extern "C" std::uint32_t launcherExecute(std::uint32_t program, std::uint32_t parameters, std::uint32_t espHigh);
extern "C" std::uint32_t launcherSegment();

extern "C" char kelvorParagraphs[];

namespace {

using kelvor::dos::callDos;
using kelvor::dos::offsetOf;
using kelvor::dos::Registers;

std::uint16_t call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0)
{
    Registers registers{.ax = ax, .bx = bx, .cx = cx};
    callDos(registers);
    return registers.carry ? 0xFFFF : registers.ax;
}

// int 21h, AH = 3Ch: creates the file named at DS:DX; AX is its handle.
std::uint16_t create(const char* path)
{
    Registers registers{.ax = 0x3C00, .address = path};
    callDos(registers);
    return registers.carry ? 0xFFFF : registers.ax;
}

// Two bytes, low first.
std::uint16_t numberAt(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8U);
}

// Points standard handle `standard` at a new file, and yields a duplicate of
// what it was (int 21h, AH = 45h: duplicate; AH = 46h: force a duplicate).
std::uint16_t redirect(std::uint16_t standard, const char* path)
{
    const std::uint16_t saved = call(0x4500, standard);
    const std::uint16_t file = create(path);
    call(0x4600, file, standard);
    call(0x3E00, file);
    return saved;
}

void restore(std::uint16_t standard, std::uint16_t saved)
{
    call(0x4600, saved, standard);
    call(0x3E00, saved);
}

// The EXEC parameter block: the environment (0: a copy of this one's), the
// command tail and two file control blocks, as far pointers.
struct ExecParameters {
    std::uint16_t environment = 0;
    std::uint16_t tailOffset = 0;
    std::uint16_t tailSegment = 0;
    std::uint16_t firstFcbOffset = 0x5C;
    std::uint16_t firstFcbSegment = 0;
    std::uint16_t secondFcbOffset = 0x6C;
    std::uint16_t secondFcbSegment = 0;
};

}  // namespace

int main()
{
    // int 21h, AH = 4Ah: gives back all memory beyond this program's own, so
    // that the program it runs can be loaded.
    call(0x4A00, static_cast<std::uint16_t>(offsetOf(kelvorParagraphs)));

    kelvor::OperatingSystem system;
    std::array<std::uint8_t, 256> plan{};
    const int planFile = system.open("D:\\CASE.BIN");
    const std::ptrdiff_t size = planFile < 0 ? -1 : system.read(planFile, plan);
    static_cast<void>(system.close(planFile));
    const std::size_t planSize = size < 0 ? 0 : static_cast<std::size_t>(size);
    std::size_t nameEnd = 0;
    while (nameEnd < planSize && plan[nameEnd] != 0) {
        ++nameEnd;
    }
    constexpr std::size_t numbers = 6;
    const std::size_t tailStart = nameEnd + 1 + numbers;
    if (tailStart > planSize || planSize - tailStart > 127) {
        static_cast<void>(system.write(kelvor::standardError, "launcher: no case in D:\\CASE.BIN\n"));
        return 2;
    }
    const char* const program = reinterpret_cast<const char*>(plan.data());
    const std::uint16_t memory = numberAt(&plan[nameEnd + 1]);
    const std::uint16_t lengthByte = numberAt(&plan[nameEnd + 3]);
    const std::uint16_t espHigh = numberAt(&plan[nameEnd + 5]);
    const std::size_t tailLength = planSize - tailStart;

    // The command tail as DOS keeps it: its length, the bytes, 0x0D where
    // there is room; or the length byte as the case gives it.
    std::array<std::uint8_t, 128> tail{};
    tail[0] = static_cast<std::uint8_t>(lengthByte == 0xFFFF ? tailLength : lengthByte);
    for (std::size_t i = 0; i < tailLength; ++i) {
        tail[1 + i] = plan[tailStart + i];
    }
    if (1 + tailLength < tail.size()) {
        tail[1 + tailLength] = 0x0D;
    }

    // int 21h, AH = 48h: with BX = FFFFh it fails and names the largest free
    // block; taking all of it but `memory` paragraphs leaves the program that.
    if (memory != 0) {
        Registers largest{.ax = 0x4800, .bx = 0xFFFF};
        callDos(largest);
        if (largest.bx > memory) {
            call(0x4800, static_cast<std::uint16_t>(largest.bx - memory));
        }
    }

    const auto segment = static_cast<std::uint16_t>(launcherSegment());
    const ExecParameters parameters{.tailOffset = offsetOf(tail.data()),
                                    .tailSegment = segment,
                                    .firstFcbSegment = segment,
                                    .secondFcbSegment = segment};
    const std::uint16_t savedOutput = redirect(kelvor::standardOutput, "D:\\OUT.TXT");
    const std::uint16_t savedErrors = redirect(kelvor::standardError, "D:\\ERR.TXT");
    const std::uint32_t result = launcherExecute(offsetOf(program), offsetOf(&parameters), espHigh);
    const bool ran = (result & 0x10000U) == 0;
    const auto error = static_cast<std::uint16_t>(result & 0xFFFFU);
    restore(kelvor::standardOutput, savedOutput);
    restore(kelvor::standardError, savedErrors);

    // int 21h, AH = 4Dh: the exit status in AL, how the program ended in AH.
    const std::uint16_t status = ran ? call(0x4D00) : 0;
    std::array<char, 64> buffer;
    const int statusFile = create("D:\\STATUS.TXT");
    kelvor::OutputStream report{system, statusFile, buffer};
    if (ran) {
        kelvor::print(report, "%u %u\r\n", static_cast<std::uint8_t>(status & 0xFFU),
                      static_cast<std::uint8_t>(status >> 8U));
    } else {
        kelvor::print(report, "exec failed %u\r\n", error);
    }
    const bool written = report.finish();
    static_cast<void>(system.close(statusFile));
    return written ? 0 : 1;
}
