/*
 * Decodes the start of a table file, 32 bytes at a time: the header once through readTableHeader,
 * then block after block through readWalkStep until its kind is no longer descriptor. The file's
 * own read position is the only state between calls, so the header must be read first and no block
 * can be skipped. Multi-byte numbers are put together byte by byte, so the result does not depend
 * on the machine's byte order.
 */
#include "table_file.hpp"

namespace kelvor {

namespace {

namespace header_offset {
inline constexpr std::size_t version = 0;
inline constexpr std::size_t year = 1;
inline constexpr std::size_t month = 2;
inline constexpr std::size_t day = 3;
inline constexpr std::size_t recordCount = 4;
inline constexpr std::size_t headerLength = 8;
inline constexpr std::size_t recordLength = 10;
inline constexpr std::size_t tableFlags = 28;
inline constexpr std::size_t languageDriver = 29;
}  // namespace header_offset

namespace descriptor_offset {
inline constexpr std::size_t name = 0;
inline constexpr std::size_t type = 11;
inline constexpr std::size_t width = 16;
inline constexpr std::size_t decimals = 17;
}  // namespace descriptor_offset

std::uint16_t littleEndian16(BlockBytes bytes, std::size_t offset)
{
    // The low byte comes first: 0x41 0x01 gives 0x0141, which is 321.
    return static_cast<std::uint16_t>(std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8U);
}

std::uint32_t littleEndian32(BlockBytes bytes, std::size_t offset)
{
    // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of
    // 0x80 or more would not fit when shifted by 24.
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8U |
           std::uint32_t{bytes[offset + 2]} << 16U | std::uint32_t{bytes[offset + 3]} << 24U;
}

// The whole block, or false.
bool readBlock(InputFile& table, std::array<std::uint8_t, blockSize>& block)
{
    // A failed read yields -1 and a short one less than 32, so one comparison turns both away.
    return table.read(block) == static_cast<std::ptrdiff_t>(blockSize);
}

}  // namespace

TableHeader decodeTableHeader(BlockBytes bytes)
{
    return TableHeader{
        .year = bytes[header_offset::year],
        .month = bytes[header_offset::month],
        .day = bytes[header_offset::day],
        .recordCount = littleEndian32(bytes, header_offset::recordCount),
        .recordLength = littleEndian16(bytes, header_offset::recordLength),
        .version = bytes[header_offset::version],
        .headerLength = littleEndian16(bytes, header_offset::headerLength),
        .tableFlags = bytes[header_offset::tableFlags],
        .languageDriver = bytes[header_offset::languageDriver],
    };
}

FieldDescriptor decodeFieldDescriptor(BlockBytes bytes)
{
    FieldDescriptor descriptor;
    // At most 11 bytes are copied into the 12 of `name`, which start as zeros, so a name that
    // fills all 11 still ends in a zero.
    for (std::size_t i = 0; i < maxNameLength && bytes[descriptor_offset::name + i] != 0; ++i) {
        descriptor.name[i] = static_cast<char>(bytes[descriptor_offset::name + i]);
    }
    descriptor.type = bytes[descriptor_offset::type];
    descriptor.width = bytes[descriptor_offset::width];
    descriptor.decimals = bytes[descriptor_offset::decimals];
    // This overlaps the two fields above: a width of 44 with decimals of 1 reads here as 44 + 256
    // = 300.
    descriptor.widthWord = littleEndian16(bytes, descriptor_offset::width);
    return descriptor;
}

std::optional<TableHeader> readTableHeader(InputFile& table)
{
    std::array<std::uint8_t, blockSize> block;
    if (!readBlock(table, block)) {
        return std::nullopt;
    }
    return decodeTableHeader(block);
}

std::optional<FieldDescriptor> readFieldDescriptor(InputFile& table)
{
    const WalkStep step = readWalkStep(table);
    if (step.kind != WalkStep::Kind::descriptor) {
        return std::nullopt;
    }
    return step.descriptor;
}

WalkStep readWalkStep(InputFile& table)
{
    WalkStep step;
    const std::ptrdiff_t count = table.read(step.block);
    // A failed read counts as zero bytes and so leaves the kind at shortBlock, just as the end of
    // the file does.
    step.count = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Tested before the length, because the 0x0D may be the last byte of the file, and because a
    // whole block that begins with it must not be decoded as a field.
    if (step.count > 0 && step.block[0] == terminatorByte) {
        step.kind = WalkStep::Kind::terminator;
    } else if (step.count == blockSize) {
        step.kind = WalkStep::Kind::descriptor;
        step.descriptor = decodeFieldDescriptor(step.block);
    }
    return step;
}

}  // namespace kelvor
