// The C++ half of the DOS program's start (the entry is in dos_machine.cpp):
// the static constructors, and the arguments from the command tail.

#include <cstddef>
#include <span>
#include <string_view>

#include "dos_conventions.hpp"

namespace {

// A tail of at most 126 bytes holds at most 63 arguments.
constexpr std::size_t maxArguments = 63;

char argumentText[128];

}  // namespace

extern "C" {

using Constructor = void (*)();
// From the linker script: the static constructors, if there are any.
extern const Constructor kelvorInitArrayStart[];
extern const Constructor kelvorInitArrayEnd[];

// The program's name, its arguments, and the null pointer after them.
const char* kelvorArgumentVector[1 + maxArguments + 1];

// Runs the static constructors and splits the command tail: at PSP offset
// 0x80 its length, then the tail, which ends at that length or at the first
// 0x0D. Yields argc; argv is kelvorArgumentVector.
int kelvorArguments(const unsigned char* commandTail)
{
    for (const Constructor* constructor = kelvorInitArrayStart; constructor != kelvorInitArrayEnd; ++constructor) {
        (*constructor)();
    }
    std::string_view tail{reinterpret_cast<const char*>(commandTail + 1), commandTail[0]};
    const std::size_t end = tail.find('\r');
    if (end != std::string_view::npos) {
        tail = {tail.data(), end};
    }
    kelvorArgumentVector[0] = "";
    std::size_t count = kelvor::splitCommandTail(tail, argumentText, std::span{kelvorArgumentVector}.subspan(1, maxArguments));
    count = count < maxArguments ? count : maxArguments;
    kelvorArgumentVector[1 + count] = nullptr;
    return static_cast<int>(1 + count);
}

}  // extern "C"
