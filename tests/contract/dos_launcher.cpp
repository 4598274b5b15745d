// The DOS half of the runner of the DOS cases (tests/contract/dosbox-run):
// what DOSBox's own shell cannot do. Reads D:\CASE.BIN (the program's path
// and a 0x00, the memory to leave it in paragraphs as two bytes, low first,
// 0 for all there is, then the command tail, exactly), runs the program by
// EXEC with that tail, standard output into D:\OUT.TXT and standard error
// into D:\ERR.TXT, and writes its exit status, as DOS hands it to a parent,
// into D:\STATUS.TXT.

#include <array>
#include <cstddef>
#include <cstdint>

#include "dos_machine.hpp"
#include "literal.hpp"
#include "system_calls.hpp"
#include "system_services.hpp"

extern "C" char kelvorParagraphs[];

namespace {

using kelvor::dos::callDos;
using kelvor::dos::offsetOf;
using kelvor::dos::Registers;

std::uint16_t call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0)
{
    Registers registers{.ax = ax, .bx = bx, .cx = cx, .dx = dx};
    callDos(registers);
    return registers.carry ? 0xFFFF : registers.ax;
}

// int 21h, AH = 3Ch: creates the file named at DS:DX; AX is its handle.
std::uint16_t create(const char* path)
{
    return call(0x3C00, 0, 0, offsetOf(path));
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
    if (nameEnd + 3 > planSize || planSize - (nameEnd + 3) > 126) {
        static_cast<void>(system.write(kelvor::standardError, "launcher: no case in D:\\CASE.BIN\n"));
        return 2;
    }
    const char* const program = reinterpret_cast<const char*>(plan.data());
    const auto memory = static_cast<std::uint16_t>(plan[nameEnd + 1] | plan[nameEnd + 2] << 8U);
    const std::size_t tailLength = planSize - (nameEnd + 3);

    // The command tail as DOS keeps it: its length, the bytes, 0x0D.
    std::array<std::uint8_t, 128> tail{};
    tail[0] = static_cast<std::uint8_t>(tailLength);
    for (std::size_t i = 0; i < tailLength; ++i) {
        tail[1 + i] = plan[nameEnd + 3 + i];
    }
    tail[1 + tailLength] = 0x0D;

    // int 21h, AH = 48h: with BX = FFFFh it fails and names the largest free
    // block; taking all of it but `memory` paragraphs leaves the program that.
    if (memory != 0) {
        Registers largest{.ax = 0x4800, .bx = 0xFFFF};
        callDos(largest);
        if (largest.bx > memory) {
            call(0x4800, static_cast<std::uint16_t>(largest.bx - memory));
        }
    }

    const std::uint16_t segment = kelvor::dos::segment();
    const ExecParameters parameters{.tailOffset = offsetOf(tail.data()),
                                    .tailSegment = segment,
                                    .firstFcbSegment = segment,
                                    .secondFcbSegment = segment};
    const std::uint16_t savedOutput = redirect(kelvor::standardOutput, "D:\\OUT.TXT");
    const std::uint16_t savedErrors = redirect(kelvor::standardError, "D:\\ERR.TXT");
    std::uint16_t error = 0;
    const bool ran = kelvor::dos::execute(program, &parameters, error);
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
