#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvor::tools {

// Builds the bytes of a table file block by block, little-endian, for tests
// and for the sample generator.
class TableBytes {
public:
    explicit TableBytes(std::vector<std::uint8_t> bytes = {}) : bytes_{std::move(bytes)} {}

    TableBytes& header(std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint32_t recordCount,
                       std::uint16_t recordLength, std::uint16_t headerLength = 0, std::uint8_t version = 0x03);
    // `name` is written as given, at most 11 bytes, then zero-filled.
    TableBytes& field(std::string_view name, std::uint8_t type, std::uint8_t width, std::uint8_t decimals = 0);
    TableBytes& terminator();
    TableBytes& raw(std::string_view bytes);
    TableBytes& repeat(std::uint8_t byte, std::size_t count);

    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    void put16(std::uint16_t value);
    void put32(std::uint32_t value);

    std::vector<std::uint8_t> bytes_;
};

// The sample table's header and six fields, then its terminator: 875 records
// of 53 bytes, last updated on 15 July 1991.
[[nodiscard]] TableBytes peopleStructure(std::uint8_t version = 0x83);

// Writes `bytes` to a new file at `path`; false when that fails.
[[nodiscard]] bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kelvor::tools
