#include "conventions.hpp"

#include <array>

namespace kelvor {

std::size_t splitCommandTail(std::string_view tail, std::span<char> storage, std::span<const char*> arguments)
{
    std::size_t count = 0;
    std::size_t stored = 0;
    bool inArgument = false;
    bool quoted = false;
    for (const char byte : tail) {
        if (!quoted && (byte == ' ' || byte == '\t')) {
            if (inArgument) {
                storage[stored++] = '\0';
                inArgument = false;
            }
            continue;
        }
        if (!inArgument) {
            if (count < arguments.size()) {
                arguments[count] = storage.data() + stored;
            }
            ++count;
            inArgument = true;
        }
        if (byte == '"') {
            quoted = !quoted;
        } else {
            storage[stored++] = byte;
        }
    }
    if (inArgument) {
        storage[stored] = '\0';
    }
    return count;
}

std::ptrdiff_t writeAsText(int handle, std::string_view bytes, RawWrite writeRaw)
{
    // Translated a piece at a time into a small buffer: one request a piece.
    std::array<char, 256> translated;
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        std::size_t size = 0;
        std::size_t end = taken;
        for (; end < bytes.size() && size + 2 <= translated.size(); ++end) {
            if (bytes[end] == '\n') {
                translated[size++] = '\r';
            }
            translated[size++] = bytes[end];
        }
        const std::ptrdiff_t count = writeRaw(handle, {translated.data(), size});
        if (count < 0) {
            return taken == 0 ? -1 : static_cast<std::ptrdiff_t>(taken);
        }
        // A short count: the bytes whose translation went out whole. Where it
        // ends between the 0x0D and the 0x0A of a line end, the 0x0A goes
        // out alone, so that the line end is not begun again.
        for (std::size_t out = 0; taken < end; ++taken) {
            out += bytes[taken] == '\n' ? 2U : 1U;
            if (out > static_cast<std::size_t>(count)) {
                if (bytes[taken] == '\n' && out == static_cast<std::size_t>(count) + 1 && writeRaw(handle, "\n") == 1) {
                    ++taken;
                }
                return static_cast<std::ptrdiff_t>(taken);
            }
        }
    }
    return static_cast<std::ptrdiff_t>(taken);
}

}  // namespace kelvor
