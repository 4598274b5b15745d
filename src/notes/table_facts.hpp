#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "system_calls.hpp"
#include "table_file.hpp"
#include "text_part.hpp"

namespace kelvor {

// Everything the notes go by, read as the listing reads a table (the header,
// then the walk over 32-byte blocks to the terminator's block), with the
// file's size, its last byte where that is the end-of-file byte's place, and
// the files beside it: nothing past what the listing reads but that byte.

// The walk holds this many descriptors and counts the rest: memory stays the
// same whatever the file's size. No format of the family has more fields.
inline constexpr std::size_t heldFieldLimit = 4096;
// What is read of a .cpg and of a memo file.
inline constexpr std::size_t cpgBytesRead = 256;
inline constexpr std::size_t memoBytesRead = 512;
inline constexpr std::size_t longestName = 255;

// A file found beside the table, in any case of letters.
struct Companion {
    bool found = false;
    bool readable = false;
    std::array<char, longestName + 1> nameBytes{};
    std::size_t nameLength = 0;
    // Its first bytes as read, as numbers and as text.
    std::array<std::uint8_t, memoBytesRead> bytes{};
    std::array<char, memoBytesRead> characters{};
    std::size_t count = 0;

    [[nodiscard]] std::string_view name() const { return {nameBytes.data(), nameLength}; }
    [[nodiscard]] std::string_view text() const { return {characters.data(), count}; }
};

enum class Unread { none, cannotOpen, noHeader };

struct TableFacts {
    Unread unread = Unread::none;
    TableHeader header;
    std::int64_t size = -1;  // -1: not a regular file, or not told
    // Room for heldFieldLimit descriptors, given by the inspector's owner,
    // filled as far as heldFields says.
    std::span<FieldDescriptor> fields;
    std::size_t heldFields = 0;
    std::uint64_t blocks = 0;  // the descriptors the walk took, held or not
    bool terminated = false;
    std::optional<std::uint8_t> afterTerminator;
    // The byte at the end of a file whose size leaves one byte after the
    // header and the records: the place of the end-of-file byte.
    std::optional<std::uint8_t> lastByte;
    std::string_view tableName;  // the file's own name, without its folder
    Companion cpg;
    Companion memo;
};

[[nodiscard]] inline bool isVisualFoxPro(std::uint8_t version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

[[nodiscard]] inline bool isDbase7(std::uint8_t version)
{
    return version == 0x04 || version == 0x8C;
}

// The types whose values live in a memo file: Memo, and the binary, general
// and picture types (in Visual FoxPro, B is a double and lives in the record).
[[nodiscard]] inline bool isMemoType(std::uint8_t version, std::uint8_t type)
{
    return type == 'M' || type == 'G' || type == 'P' || (type == 'B' && !isVisualFoxPro(version));
}

// The extension of the memo file that goes with a table of `version`.
[[nodiscard]] inline std::string_view memoExtensionOf(std::uint8_t version)
{
    if (isVisualFoxPro(version) || version == 0xF5) {
        return "FPT";
    }
    return version == 0xE5 ? "SMT" : "DBT";
}

// The stem of a file's name: the name without its last extension; a name
// whose only dot leads it has none.
[[nodiscard]] inline std::string_view stemOf(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : partOf(name, 0, dot);
}

// Reads tables one after another, keeping the names of the last folder
// listed, so that many tables of one folder cost one listing of it.
class TableInspector {
public:
    // `fieldRoom` holds the descriptors the walk holds, heldFieldLimit of
    // them, for as long as the inspector lives.
    TableInspector(SystemCalls& system, CompanionCalls& companions, std::span<FieldDescriptor, heldFieldLimit> fieldRoom) noexcept
        : system_{system}, companions_{companions}
    {
        facts_.fields = fieldRoom;
    }
    TableInspector(const TableInspector&) = delete;
    TableInspector& operator=(const TableInspector&) = delete;

    // The facts of the table at `path`, valid until the next call.
    [[nodiscard]] const TableFacts& inspect(const char* path);

private:
    void walk(InputFile& table);
    void findBeside(std::string_view path, std::string_view folder, std::string_view extension, Companion& companion,
                    std::size_t bytesToRead);
    [[nodiscard]] bool listFolder(std::string_view folder);

    SystemCalls& system_;
    CompanionCalls& companions_;
    TableFacts facts_;

    // The last folder listed, and those of its names that may be a .cpg
    // or a memo file, each ended by a 0x00; a folder with more of them than
    // fit is listed again for each table.
    std::array<char, 4096> folder_;  // as far as folderLength_, and a 0x00
    std::size_t folderLength_ = 0;
    bool folderListed_ = false;
    bool folderOverflowed_ = false;
    std::array<char, 65536> names_;  // as far as namesLength_
    std::size_t namesLength_ = 0;
};

}  // namespace kelvor
