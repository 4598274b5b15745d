// The C++ half of the DOS program's start (the entry is in entry.cpp):
// the arguments from the command tail.

#include <cstddef>
#include <span>
#include <string_view>

#include "conventions.hpp"

namespace {

// PSP offset 0x80 holds the tail's length, then up to 127 bytes of tail.
constexpr std::size_t maxTailLength = 127;
// A tail of at most 127 bytes holds at most 64 arguments.
constexpr std::size_t maxArguments = 64;

char argumentText[maxTailLength + 1];

}  // namespace

extern "C" {

// The program's name, its arguments, and the null pointer after them.
const char* kelvorArgumentVector[1 + maxArguments + 1];

// Splits the command tail at `commandTail` (PSP offset 0x80): its length,
// then the tail, which ends at that length or at the first 0x0D within it.
// The length is the parent's to set, and is held to the tail's room. Yields
// argc; argv is kelvorArgumentVector, with an empty name for the program.
int kelvorSplitCommandTail(const unsigned char* commandTail)
{
    const std::size_t length = commandTail[0] < maxTailLength ? commandTail[0] : maxTailLength;
    std::string_view tail{reinterpret_cast<const char*>(commandTail + 1), length};
    const std::size_t end = tail.find('\r');
    if (end != std::string_view::npos) {
        tail = {tail.data(), end};
    }
    kelvorArgumentVector[0] = "";
    std::size_t count =
        kelvor::splitCommandTail(tail, argumentText, std::span{kelvorArgumentVector}.subspan(1, maxArguments));
    count = count < maxArguments ? count : maxArguments;
    kelvorArgumentVector[1 + count] = nullptr;
    return static_cast<int>(1 + count);
}

}  // extern "C"
