/*
 * Builds the bytes of a DBF table in one growing buffer. Calls append at its end, and those that
 * can be chained yield the same object, so the order of the calls is the order in the file: the
 * header, a descriptor for each field, the terminator, then records through raw(). Counts and
 * lengths go in as given and are not compared with what is appended.
 */
#include "table_bytes.hpp"

#include <algorithm>
#include <fstream>

namespace kelvor::tools {

// Makes 32 bytes, 12 of values and 20 zeros. The header length is stored before the record length,
// the reverse of the parameters' order.
TableBytes& TableBytes::header(std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint32_t recordCount,
                               std::uint16_t recordLength, std::uint16_t headerLength, std::uint8_t version)
{
    bytes_.push_back(version);
    bytes_.push_back(year);
    bytes_.push_back(month);
    bytes_.push_back(day);
    put32(recordCount);
    put16(headerLength);
    put16(recordLength);
    return repeat(0, 20);
}

TableBytes& TableBytes::field(std::string_view name, std::uint8_t type, std::uint8_t width, std::uint8_t decimals)
{
    // The limit also keeps 11 - nameLength from wrapping below zero. "NAME" is followed by seven
    // zeros; a name of 11 characters or more fills the place and has no zero after it.
    const std::size_t nameLength = std::min<std::size_t>(name.size(), 11);
    raw(name.substr(0, nameLength));
    repeat(0, 11 - nameLength);
    bytes_.push_back(type);
    repeat(0, 4);
    bytes_.push_back(width);
    bytes_.push_back(decimals);
    return repeat(0, 14);
}

TableBytes& TableBytes::terminator()
{
    bytes_.push_back(0x0D);
    return *this;
}

TableBytes& TableBytes::raw(std::string_view bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

TableBytes& TableBytes::repeat(std::uint8_t byte, std::size_t count)
{
    bytes_.insert(bytes_.end(), count, byte);
    return *this;
}

// Low byte first, whatever the machine's own order: 225 becomes E1 00.
void TableBytes::put16(std::uint16_t value)
{
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xFFU));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8U));
}

void TableBytes::put32(std::uint32_t value)
{
    put16(static_cast<std::uint16_t>(value & 0xFFFFU));
    put16(static_cast<std::uint16_t>(value >> 16U));
}

TableBytes peopleStructure(std::uint8_t version)
{
    // The header, six descriptors of 32 bytes and the terminator: 225, the offset of the first
    // record. Another field() below changes this sum and the record length.
    constexpr std::uint16_t headerLength = 32 + 6 * 32 + 1;
    // The chain ends in an lvalue reference to the temporary; without the move, the result would
    // be copied from it.
    return std::move(TableBytes()
                         .header(91, 7, 15, 875, 53, headerLength, version)
                         .field("NAME", 'C', 20)
                         .field("BIRTHDAY", 'D', 8)
                         .field("MARRIED", 'L', 1)
                         .field("NOTES", 'M', 10)
                         .field("SALARY", 'N', 9, 2)
                         .field("RATING", 'F', 4)
                         .terminator());
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed here because an error on closing, in the destructor, would go unreported. A file
    // that did not open yields false as well.
    return static_cast<bool>(file.flush());
}

}  // namespace kelvor::tools
