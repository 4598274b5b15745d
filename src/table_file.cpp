#include "table_file.hpp"

namespace kelvor {

namespace {

namespace header_offset {
inline constexpr std::size_t year = 1;
inline constexpr std::size_t month = 2;
inline constexpr std::size_t day = 3;
inline constexpr std::size_t recordCount = 4;
inline constexpr std::size_t recordLength = 10;
}  // namespace header_offset

namespace descriptor_offset {
inline constexpr std::size_t name = 0;
inline constexpr std::size_t type = 11;
inline constexpr std::size_t width = 16;
inline constexpr std::size_t decimals = 17;
}  // namespace descriptor_offset

inline constexpr std::uint8_t terminator = 0x0D;

std::uint16_t littleEndian16(RecordBytes bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8U);
}

std::uint32_t littleEndian32(RecordBytes bytes, std::size_t offset)
{
    return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8U |
           std::uint32_t{bytes[offset + 2]} << 16U | std::uint32_t{bytes[offset + 3]} << 24U;
}

bool readBlock(TableFile file, std::array<std::uint8_t, recordSize>& block)
{
    return file.services.read(file.handle, block) == static_cast<std::ptrdiff_t>(recordSize);
}

}  // namespace

TableHeader decodeTableHeader(RecordBytes bytes)
{
    return TableHeader{
        .year = bytes[header_offset::year],
        .month = bytes[header_offset::month],
        .day = bytes[header_offset::day],
        .recordCount = littleEndian32(bytes, header_offset::recordCount),
        .recordLength = littleEndian16(bytes, header_offset::recordLength),
    };
}

FieldDescriptor decodeFieldDescriptor(RecordBytes bytes)
{
    FieldDescriptor descriptor;
    for (std::size_t i = 0; i < nameCapacity && bytes[descriptor_offset::name + i] != 0; ++i) {
        descriptor.name[i] = static_cast<char>(bytes[descriptor_offset::name + i]);
    }
    descriptor.type = bytes[descriptor_offset::type];
    descriptor.width = bytes[descriptor_offset::width];
    descriptor.decimals = bytes[descriptor_offset::decimals];
    descriptor.widthWord = littleEndian16(bytes, descriptor_offset::width);
    return descriptor;
}

bool readTableHeader(TableFile file, TableHeader& header)
{
    std::array<std::uint8_t, recordSize> block;
    if (!readBlock(file, block)) {
        return false;
    }
    header = decodeTableHeader(block);
    return true;
}

WalkStep readFieldDescriptor(TableFile file, FieldDescriptor& descriptor)
{
    std::array<std::uint8_t, recordSize> block;
    if (!readBlock(file, block) || block[0] == terminator) {
        return WalkStep::end;
    }
    descriptor = decodeFieldDescriptor(block);
    return WalkStep::descriptor;
}

}  // namespace kelvor
