#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kelvor {

// What DOS leaves to each program and the DOS build does itself, in portable
// code, so that it runs under test on every system.

// Splits a command tail as DOS programs do: runs of spaces and tabs separate
// arguments, double quotes group (a quote opens or closes a group anywhere in
// an argument and is not kept), an empty quoted argument counts, and nothing
// else is special: no wildcard is expanded. Each argument goes, terminated,
// into `storage`, which needs one byte more than the tail, and its start into
// `arguments`. Yields the number of arguments, of which only as many as
// `arguments` holds are kept.
[[nodiscard]] std::size_t splitCommandTail(std::string_view tail, std::span<char> storage,
                                           std::span<const char*> arguments);

// One write request to a handle: the count taken, or -1 when it failed.
using RawWrite = std::ptrdiff_t (*)(int handle, std::string_view bytes);

// Writes `bytes` to `handle` as a text stream: each 0x0A as 0x0D 0x0A, every
// other byte (0x1A included) unchanged. Yields how many of `bytes` went out
// whole, as the seam's write does; -1 when the first request failed.
[[nodiscard]] std::ptrdiff_t writeAsText(int handle, std::string_view bytes, RawWrite writeRaw);

}  // namespace kelvor
