#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "table_facts.hpp"

namespace kelvor {

// The notes on a table: what its header's and descriptors' bytes say, with
// its size and the files beside it, in words that a reader of the table can
// act on, then the bytes. They validate nothing and change nothing.

// A note's text as it is made: at most `capacity` bytes, cut at a
// character's start should one ever be longer.
class NoteText {
public:
    static constexpr std::size_t capacity = 4096;

    void write(std::string_view bytes);
    void clear() { length_ = 0; }
    [[nodiscard]] std::string_view text() const { return {bytes_.data(), length_}; }

private:
    std::array<char, capacity> bytes_{};
    std::size_t length_ = 0;
};

class NoteVisitor {
public:
    virtual void note(std::string_view name, std::string_view text) = 0;

protected:
    ~NoteVisitor() = default;
};

// Hands each note on the table to `visitor`, in the order they are shown.
void writeNotes(const TableFacts& facts, NoteVisitor& visitor);

struct LanguageDriver {
    std::uint8_t byte;
    unsigned codePage;
    std::string_view script;
};

// Byte 29's language driver, where it states a known code page.
[[nodiscard]] const LanguageDriver* languageDriverOf(std::uint8_t byte);

// Byte 0 named ("a dBASE III PLUS table, with a memo file (.DBT)"), or empty
// where it is no version byte of the family.
[[nodiscard]] std::string_view versionNameOf(std::uint8_t version);

// The type byte named ("Character"), or empty where it is none the family knows.
[[nodiscard]] std::string_view typeNameOf(std::uint8_t version, std::uint8_t type);

// The width of a field as readers take it: byte 16 for Numeric and Float,
// whose byte 17 is their decimals; bytes 16-17 as one number for every other
// type, as FoxPro and Clipper write character fields wider than 255. (The
// listing reads Float as any other type.)
[[nodiscard]] std::uint32_t readersWidthOf(const FieldDescriptor& field);

// The first line of a .cpg, as text: without a byte-order mark, ended by any
// line end, trimmed of blanks. UTF-16 with its mark is read as such.
struct CpgLine {
    // Each byte read may take up to three in UTF-8.
    std::array<char, 3 * cpgBytesRead> bytes{};
    std::size_t length = 0;
    [[nodiscard]] std::string_view text() const { return {bytes.data(), length}; }
};
[[nodiscard]] CpgLine cpgLineOf(const Companion& cpg);

// The code page that a .cpg's line names ("UTF-8", "1252", "CP1252",
// "windows-1251", "ANSI 1252", "OEM 866"), where it names one by number.
[[nodiscard]] std::optional<unsigned> codePageNamed(std::string_view line);

// The code page in which the table's names are read: the .cpg's where the
// notes know it, else byte 29's where they know that, else 437.
[[nodiscard]] unsigned nameCodePageOf(const TableFacts& facts);

// The stored date as a calendar date, where bytes 1-3 are one (the year
// counted from 1900).
struct CalendarDate {
    unsigned year;
    unsigned month;
    unsigned day;
};
[[nodiscard]] std::optional<CalendarDate> calendarDateOf(const TableHeader& header);

}  // namespace kelvor
