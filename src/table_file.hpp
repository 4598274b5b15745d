#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "system_services.hpp"

namespace kelvor {

// A table file begins with a 32-byte header, followed by one 32-byte
// descriptor per field and a block whose first byte is 0x0D. Numbers are
// little-endian and unsigned; nothing in either record is validated.

inline constexpr std::size_t blockSize = 32;
using BlockBytes = std::span<const std::uint8_t, blockSize>;

struct TableHeader {
    std::uint8_t year = 0;  // as stored: years since 1900
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t recordLength = 0;
    // The listing shows none of these; the notes read them.
    std::uint8_t version = 0;
    std::uint16_t headerLength = 0;
    std::uint8_t tableFlags = 0;      // byte 28
    std::uint8_t languageDriver = 0;  // byte 29: the code page of the text
};

inline constexpr std::size_t maxNameLength = 11;

struct FieldDescriptor {
    // The name bytes up to the first 0x00, zero-terminated.
    std::array<char, maxNameLength + 1> name{};
    std::uint8_t type = 0;
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
    // Bytes 16 and 17 taken together as one width.
    std::uint16_t widthWord = 0;
};

[[nodiscard]] TableHeader decodeTableHeader(BlockBytes bytes);
[[nodiscard]] FieldDescriptor decodeFieldDescriptor(BlockBytes bytes);

// Reads the 32 bytes at the start of the file: the header, or nothing when
// fewer arrive.
[[nodiscard]] std::optional<TableHeader> readTableHeader(InputFile& table);

// Reads the next 32-byte block: a descriptor, or nothing at the end of the
// walk, which is a block that begins with 0x0D or one that does not arrive
// whole.
[[nodiscard]] std::optional<FieldDescriptor> readFieldDescriptor(InputFile& table);

inline constexpr std::uint8_t terminatorByte = 0x0D;

// One step of the same walk, with what ended it where it ended.
struct WalkStep {
    enum class Kind { descriptor, terminator, shortBlock };
    Kind kind = Kind::shortBlock;
    FieldDescriptor descriptor;
    // The block as read: whole for a descriptor, as far as it arrived for a
    // terminator or a short block.
    std::array<std::uint8_t, blockSize> block{};
    std::size_t count = 0;
};

[[nodiscard]] WalkStep readWalkStep(InputFile& table);

}  // namespace kelvor
