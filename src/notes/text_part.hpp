#pragma once

#include <cstddef>
#include <string_view>

namespace kelvor {

// The part of `text` from `from`, at most `count` bytes long: as substr
// gives it, but with no exception for a place past the end, since the
// programs are built without them (and take nothing of the C++ runtime).
[[nodiscard]] constexpr std::string_view partOf(std::string_view text, std::size_t from,
                                                std::size_t count = std::string_view::npos)
{
    if (from > text.size()) {
        from = text.size();
    }
    const std::size_t left = text.size() - from;
    return {text.data() + from, count < left ? count : left};
}

}  // namespace kelvor
