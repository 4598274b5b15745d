/*
 * Turns the facts gathered about a table file into short English notes on what other readers will
 * make of it. writeNotes builds one NoteWriter, whose checks run in a fixed order over the header,
 * the held descriptors, the companion files and the file's size. A check with nothing to say
 * returns before it writes; otherwise it builds its sentence in one shared buffer and hands it to
 * the visitor under a short name. The free functions after the class answer single questions, such
 * as a date, a code page or a type's name, from constant tables and plain rules, and the checks
 * rest on them.
 */
#include "notes.hpp"

#include <algorithm>

#include "code_pages.hpp"
#include "literal.hpp"
#include "text_part.hpp"

namespace kelvor {

namespace {

struct VersionName {
    std::uint8_t byte;
    std::string_view name;
};

// Searched from the front by versionNameOf. A byte that is not here gets an empty name, which
// version() reports as no version byte of the family, so a new format needs its entry here before
// its tables stop being doubted.
constexpr std::array<VersionName, 17> versionNames{{
    {0x02, "a FoxBASE table, without a memo file"},
    {0x03, "a dBASE III PLUS table, without a memo file (most programs write this byte)"},
    {0x04, "a dBASE 7 table, without a memo file"},
    {0x05, "a dBASE 5 table, without a memo file"},
    {0x30, "a Visual FoxPro table"},
    {0x31, "a Visual FoxPro table with an autoincrement field"},
    {0x32, "a Visual FoxPro table with a Varchar or Varbinary field"},
    {0x43, "a dBASE IV SQL table, without a memo file"},
    {0x63, "a dBASE IV SQL system table, without a memo file"},
    {0x83, "a dBASE III PLUS table, with a memo file (.DBT)"},
    {0x8B, "a dBASE IV table, with a memo file (.DBT)"},
    {0x8C, "a dBASE 7 table, with a memo file (.DBT)"},
    {0x8E, "a dBASE IV table with an SQL table, without a memo file"},
    {0xCB, "a dBASE IV SQL table, with a memo file (.DBT)"},
    {0xE5, "a table of the SIX driver of Clipper, with a memo file (.SMT)"},
    {0xF5, "a FoxPro 2 table, with a memo file (.FPT)"},
    {0xFB, "a FoxBASE table, with a memo file"},
}};

// The count must match the entries: with a larger one the rest would be filled with zeros, and
// languageDriverOf(0) would then find an entry, so that codePage() took byte 29 = 0x00 for a
// stated code page. Pages that the notes cannot decode, such as 932 or 10000, belong here too,
// since the notes still name them; nameCodePageOf checks on its own whether a page can be read.
constexpr std::array<LanguageDriver, 67> languageDrivers{{
    {0x01, 437, "MS-DOS, U.S."}, {0x02, 850, "MS-DOS, international"}, {0x03, 1252, "Windows ANSI"},
    {0x04, 10000, "Macintosh Roman"}, {0x08, 865, "Danish OEM"}, {0x09, 437, "Dutch OEM"},
    {0x0A, 850, "Dutch OEM"}, {0x0B, 437, "Finnish OEM"}, {0x0D, 437, "French OEM"}, {0x0E, 850, "French OEM"},
    {0x0F, 437, "German OEM"}, {0x10, 850, "German OEM"}, {0x11, 437, "Italian OEM"}, {0x12, 850, "Italian OEM"},
    {0x13, 932, "Japanese Shift-JIS"}, {0x14, 850, "Spanish OEM"}, {0x15, 437, "Swedish OEM"},
    {0x16, 850, "Swedish OEM"}, {0x17, 865, "Norwegian OEM"}, {0x18, 437, "Spanish OEM"},
    {0x19, 437, "English OEM, Britain"}, {0x1A, 850, "English OEM, Britain"}, {0x1B, 437, "English OEM, U.S."},
    {0x1C, 863, "French OEM, Canada"}, {0x1D, 850, "French OEM"}, {0x1F, 852, "Czech OEM"},
    {0x22, 852, "Hungarian OEM"}, {0x23, 852, "Polish OEM"}, {0x24, 860, "Portuguese OEM"},
    {0x25, 850, "Portuguese OEM"}, {0x26, 866, "Russian OEM"}, {0x37, 850, "English OEM, U.S."},
    {0x40, 852, "Romanian OEM"}, {0x4D, 936, "Chinese GBK"}, {0x4E, 949, "Korean"}, {0x4F, 950, "Chinese Big5"},
    {0x50, 874, "Thai"}, {0x57, 1252, "Windows ANSI"}, {0x58, 1252, "Western European ANSI"},
    {0x59, 1252, "Spanish ANSI"}, {0x64, 852, "MS-DOS, Eastern European"}, {0x65, 866, "MS-DOS, Russian"},
    {0x66, 865, "MS-DOS, Nordic"}, {0x67, 861, "MS-DOS, Icelandic"}, {0x68, 895, "MS-DOS, Kamenicky (Czech)"},
    {0x69, 620, "MS-DOS, Mazovia (Polish)"}, {0x6A, 737, "MS-DOS, Greek"}, {0x6B, 857, "MS-DOS, Turkish"},
    {0x6C, 863, "MS-DOS, French Canadian"}, {0x78, 950, "Windows, Traditional Chinese"},
    {0x79, 949, "Windows, Korean"}, {0x7A, 936, "Windows, Simplified Chinese"}, {0x7B, 932, "Windows, Japanese"},
    {0x7C, 874, "Windows, Thai"}, {0x7D, 1255, "Windows, Hebrew"}, {0x7E, 1256, "Windows, Arabic"},
    {0x86, 737, "Greek OEM"}, {0x87, 852, "Slovenian OEM"}, {0x88, 857, "Turkish OEM"},
    {0x96, 10007, "Macintosh, Russian"}, {0x97, 10029, "Macintosh, Eastern European"},
    {0x98, 10006, "Macintosh, Greek"}, {0xC8, 1250, "Windows, Eastern European"},
    {0xC9, 1251, "Windows, Cyrillic"}, {0xCA, 1254, "Windows, Turkish"}, {0xCB, 1253, "Windows, Greek"},
    {0xCC, 1257, "Windows, Baltic"},
}};

struct TypeName {
    std::uint8_t type;
    std::string_view name;
};

// The type letters of the family's formats: dBASE III to 7, FoxPro and
// Visual FoxPro (whose B is a double, where dBASE's is binary in the memo).
constexpr std::array<TypeName, 20> typeNames{{
    {'C', "Character"}, {'D', "Date"}, {'L', "Logical"}, {'M', "Memo"}, {'N', "Numeric"},
    {'F', "Float"}, {'B', "Binary"}, {'G', "General"}, {'P', "Picture"}, {'Y', "Currency"},
    {'T', "DateTime"}, {'I', "Integer"}, {'V', "Varchar"}, {'W', "Blob"}, {'Q', "Varbinary"},
    {'@', "Timestamp"}, {'O', "Double"}, {'+', "Autoincrement"}, {'0', "Null flags"}, {'X', "Variant"},
}};

// Together with the terminator this makes 33, the least header a table can have; headerLength()
// and noTerminator() compare with that sum before they subtract it, because their numbers are
// unsigned.
constexpr std::uint32_t headerBytes = 32;
constexpr std::uint32_t terminatorBytes = 1;
// Visual FoxPro keeps this many bytes after the terminator for the path of
// its database container.
constexpr std::uint32_t visualFoxProRoom = 263;
// A year byte below this may count from 2000, where its writer kept only the
// year's last two digits: tables written before 1980 are few.
constexpr std::uint8_t twoDigitYearsBelow = 80;
// A list in a note names this many items, then how many more there are.
constexpr std::size_t listedAtMost = 10;

// A byte as text for a note: 0x8B takes digits[8] and digits[11] and becomes "0x8B". The text
// lives inside the object and c_str() points into it, so callers keep the object in a local
// variable for as long as they print from it.
struct HexByte {
    std::array<char, 5> text{};
    explicit HexByte(std::uint8_t byte)
    {
        constexpr std::string_view digits = "0123456789ABCDEF";
        // The closing zero byte is what lets c_str() serve as a C string for the %s of a literal.
        text = {'0', 'x', digits[byte >> 4U], digits[byte & 0x0FU], '\0'};
    }
    [[nodiscard]] const char* c_str() const { return text.data(); }
};

// The ending for a counted noun: 1 gives "byte", while 0 and 2 give "bytes".
[[nodiscard]] const char* plural(std::uint64_t count)
{
    return count == 1 ? "" : "s";
}

// Folds the 26 letters of ASCII and leaves other bytes as they are, so accented letters of a code
// page that differ in case count as different.
[[nodiscard]] char foldedCase(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// Whether the first name comes before the second in any case of letters.
[[nodiscard]] bool beforeInAnyCase(const FieldDescriptor& one, const FieldDescriptor& other)
{
    // A strict order, as std::sort requires: for equal names both beforeInAnyCase(a, b) and
    // beforeInAnyCase(b, a) are false, and duplicateNames() reads exactly that as "the same name".
    for (std::size_t i = 0; i < one.name.size(); ++i) {
        const char mine = foldedCase(one.name[i]);
        const char theirs = foldedCase(other.name[i]);
        if (mine != theirs) {
            // Compared as unsigned bytes, so that the order does not depend on whether char is
            // signed.
            return static_cast<std::uint8_t>(mine) < static_cast<std::uint8_t>(theirs);
        }
        // Both names end here, so whatever bytes follow the zero in the descriptors must not make
        // equal names differ.
        if (mine == '\0') {
            break;
        }
    }
    return false;
}

// Writes "1", "1 and 2", "1, 2 and 3", naming at most listedAtMost items
// and then how many more; `item` writes the item of each chosen number.
template <typename Chosen, typename Item>
void writeList(NoteText& text, std::size_t count, Chosen chosen, Item item)
{
    // Counted ahead of the writing, because the word before an item depends on whether it is the
    // last one. The predicate therefore runs twice over the items and has to give the same answer
    // both times.
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += chosen(i) ? 1U : 0U;
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < count && written < listedAtMost; ++i) {
        if (!chosen(i)) {
            continue;
        }
        if (written > 0) {
            // " and " goes before the last item of a list that is named whole. With 12 chosen,
            // written + 1 reaches 10 at most, so the ten items are parted by commas and the list
            // closes with " and 2 more".
            text.write(written + 1 == total ? " and " : ", ");
        }
        item(i);
        ++written;
    }
    if (total > written) {
        print(text, " and %u more", total - written);
    }
}

// One run over one table. It holds references to the facts and the visitor, so both must outlive
// it, and a single text buffer that each check fills and emit() empties.
class NoteWriter {
public:
    // The code page of the names is settled once here, so that each note that shows a name decodes
    // it in the same way.
    NoteWriter(const TableFacts& facts, NoteVisitor& visitor) noexcept
        : facts_{facts}, header_{facts.header}, visitor_{visitor}, nameCodePage_{nameCodePageOf(facts)}
    {
    }

    // The order of the calls is the order in which the visitor receives the notes. The checks on
    // single fields stand behind the condition below, while memo() is called in any case and tests
    // the same condition itself.
    void writeAll()
    {
        version();
        dbase7();
        date();
        codePage();
        // The walk's fields are the table's only where it found the
        // terminator, and the descriptors are read right only outside dBASE 7.
        if (facts_.terminated && !isDbase7(header_.version)) {
            fieldNames();
            headerLength();
            recordLength();
            fieldCount();
            duplicateNames();
            emptyNames();
            nameCharacters();
            lowerCaseNames();
            unknownTypes();
            numericDecimals();
        } else if (!facts_.terminated) {
            // Takes the place of headerLength() and shares its note name; as the two stand in
            // separate branches, a table gets at most one "header-length" note.
            noTerminator();
        }
        memo();
        fileSize();
        largeFile();
    }

private:
    // Clearing the buffer here is what keeps the notes apart: a check that wrote something and
    // returned without emit() would leave its words at the start of the next note. The visitor is
    // called before the clearing, while the text is still there.
    void emit(std::string_view name)
    {
        visitor_.note(name, text_.text());
        text_.clear();
    }

    // The number of descriptors kept in facts_.fields, which can be smaller than facts_.blocks,
    // the number the walk passed. Loops over fields must stop here, and sums about the header's
    // size use blocks.
    [[nodiscard]] std::size_t held() const { return facts_.heldFields; }
    [[nodiscard]] const FieldDescriptor& field(std::size_t i) const { return facts_.fields[i]; }

    // A name as text, on the note's one line: a control character shows as
    // its picture (0x0A as U+240A), one of C1 or a Unicode line end as U+FFFD.
    void writeName(const FieldDescriptor& descriptor)
    {
        // Decoding goes into this small sink first, because the code points have to be looked at
        // one by one before they reach the note. A name byte grows to at most three bytes of UTF-8
        // (a table entry is below 0x10000, and a bad byte becomes U+FFFD), so four for each leave
        // room; bytes past the end would be dropped.
        struct Decoded {
            std::array<char, 4 * maxNameLength> bytes{};
            std::size_t length = 0;
            void write(std::string_view piece)
            {
                for (const char byte : piece) {
                    if (length < bytes.size()) {
                        bytes[length++] = byte;
                    }
                }
            }
        } decoded;
        // The name is taken as a C string, so it ends at its first zero byte.
        writeDecoded(decoded, descriptor.name.data(), nameCodePage_);
        std::string_view text{decoded.bytes.data(), decoded.length};
        while (!text.empty()) {
            const Utf8Step step = nextUtf8(text);
            const char32_t point = step.point;
            if (point < 0x20) {
                // The pictures of the control characters start at U+2400 in the same order as the
                // characters, so adding is enough; 0x7F lies outside that run and has its own
                // picture, U+2421, below.
                writeUtf8(text_, 0x2400 + point);
            } else if (point == 0x7F) {
                writeUtf8(text_, 0x2421);
            } else if ((point >= 0x80 && point < 0xA0) || point == 0x2028 || point == 0x2029) {
                writeUtf8(text_, replacementCharacter);
            } else {
                text_.write(partOf(text, 0, step.length));
            }
            text = partOf(text, step.length);
        }
    }

    void writeFieldNumbers(auto chosen)
    {
        // Fields are numbered from 1 in the notes, as the listing's ordinals are, while the index
        // runs from 0.
        writeList(text_, held(), chosen, [&](std::size_t i) { print(text_, "%u", i + 1); });
    }

    // Checks use a count of zero as their sign to return before anything is written, and a count
    // of one to choose the singular.
    [[nodiscard]] std::size_t countOf(auto chosen) const
    {
        std::size_t total = 0;
        for (std::size_t i = 0; i < held(); ++i) {
            total += chosen(i) ? 1U : 0U;
        }
        return total;
    }

    // "Field " or "Fields ", and whether it was one.
    bool writeFieldsWord(auto chosen)
    {
        const bool one = countOf(chosen) == 1;
        text_.write(one ? "Field " : "Fields ");
        return one;
    }

    void version()
    {
        const HexByte hex{header_.version};
        const std::string_view name = versionNameOf(header_.version);
        if (name.empty()) {
            print(text_, "%s is not a version byte of the dBASE family: this may be no table, and readers may refuse it.",
                  hex.c_str());
        } else if (isVisualFoxPro(header_.version)) {
            // Bit 1 of the table flags decides this, because the names of the Visual FoxPro
            // versions in the table above say nothing of a memo file, where those of the older
            // formats do.
            print(text_, "%s: %s; byte 28 says it has %s.", hex.c_str(), name,
                  (header_.tableFlags & 0x02U) != 0 ? "a memo file (.FPT)" : "no memo file");
        } else {
            print(text_, "%s: %s.", hex.c_str(), name);
        }
        emit("version");
    }

    void dbase7()
    {
        if (!isDbase7(header_.version)) {
            return;
        }
        print(text_, "A dBASE 7 table keeps 48 bytes for each field, after a header of 68 bytes; the listing reads "
                     "32-byte descriptors after 32, so its field lines are not this table's fields, and no note here "
                     "speaks of them. Open it with a reader of dBASE 7 tables.");
        emit("dbase7");
    }

    void date()
    {
        static constexpr std::array<std::string_view, 12> months{"January", "February", "March",     "April",
                                                                 "May",     "June",     "July",      "August",
                                                                 "September", "October", "November", "December"};
        // A date that comes back has a month from 1 to 12, which the index into months below
        // relies on.
        const std::optional<CalendarDate> date = calendarDateOf(header_);
        if (!date) {
            print(text_, "Bytes 1–3, %u, %u, %u, are no date (year, month, day): readers may show another date, or "
                         "none.",
                  header_.year, header_.month, header_.day);
            emit("date");
            return;
        }
        print(text_, "Last updated on %u %s %u", date->day, months[date->month - 1], date->year);
        // Some writers (LibreOffice among them) keep only the year's last two
        // digits: a small year byte may count from 2000.
        TableHeader later = header_;
        // Byte 24 reads as 1924, and the second reading is 24 + 100 = 124, so 2024. The cast could
        // wrap for a byte from 156 up, but the test of the next line keeps such a result from
        // being used.
        later.year = static_cast<std::uint8_t>(header_.year + 100U);
        if (header_.year < twoDigitYearsBelow && calendarDateOf(later)) {
            print(text_, ", or in %u where the writer kept only the year's last two digits, as some do", date->year + 100U);
        }
        print(text_, " (bytes 1–3: %u, %u, %u, the year counted from 1900).", header_.year, header_.month, header_.day);
        emit("date");
    }

    // Writes a sentence on byte 29 without emitting it: codePage() puts it after its own sentence
    // on the .cpg and emits the two as one note.
    void writeDriver()
    {
        const HexByte hex{header_.languageDriver};
        const LanguageDriver* const driver = languageDriverOf(header_.languageDriver);
        // Tested ahead of the null pointer, since 0x00 has no entry among the drivers either and
        // would otherwise be called an unknown driver.
        if (header_.languageDriver == 0) {
            text_.write("Byte 29 states no code page.");
        } else if (driver == nullptr) {
            print(text_, "Byte 29, %s, is a language driver of no known code page.", hex.c_str());
        } else {
            print(text_, "Byte 29, %s, states code page %u (%s).", hex.c_str(), driver->codePage, driver->script);
        }
    }

    // Goes through the states of the .cpg in turn: absent, unreadable, blank, and holding a line.
    // A table gets one "code-page" note in each case. With no .cpg, byte 29 alone decides the
    // wording; otherwise the .cpg is named first and writeDriver() adds what byte 29 says, which
    // is why those sentences end with a space.
    void codePage()
    {
        const Companion& cpg = facts_.cpg;
        const LanguageDriver* const driver = languageDriverOf(header_.languageDriver);
        if (!cpg.found) {
            const HexByte hex{header_.languageDriver};
            if (driver != nullptr) {
                print(text_, "Readers take the text as code page %u (%s), which byte 29, %s, states; no .cpg is beside "
                             "the table.",
                      driver->codePage, driver->script, hex.c_str());
            } else if (header_.languageDriver == 0) {
                text_.write("No code page is stated: byte 29 is 0x00 and no .cpg is beside the table, so each reader "
                            "takes the text in a code page of its own choosing.");
            } else {
                print(text_, "Byte 29, %s, is a language driver of no known code page, and no .cpg is beside the "
                             "table: each reader takes the text in a code page of its own choosing.",
                      hex.c_str());
            }
            emit("code-page");
            return;
        }
        if (!cpg.readable) {
            print(text_, "The .cpg beside the table, %s, cannot be read: readers that look for one will take byte 29's "
                         "code page or their own. ",
                  cpg.name());
            writeDriver();
            emit("code-page");
            return;
        }
        const CpgLine line = cpgLineOf(cpg);
        // Also reached by a file whose first line has nothing but spaces and tabs, as cpgLineOf
        // trims them away.
        if (line.length == 0) {
            print(text_, "The .cpg beside the table, %s, is empty: readers will take byte 29's code page or their "
                         "own. ",
                  cpg.name());
            writeDriver();
            emit("code-page");
            return;
        }
        print(text_, "Readers that look for a .cpg (GDAL and QGIS among them) take the text as %s says: \"%s\". ",
              cpg.name(), line.text());
        writeDriver();
        const std::optional<unsigned> named = codePageNamed(line.text());
        // Both sides must name a page before they can differ. A .cpg of "UTF-8" gives 65001
        // against the 1252 of byte 0x57 and brings the warning; "cp1252" gives 1252 and does not,
        // and neither does a line that names no page.
        if (named && driver != nullptr && *named != driver->codePage) {
            text_.write(" The two differ: readers that go by byte 29 read the text otherwise.");
        }
        emit("code-page");
    }

    // Whether the name looks different in its own code page and in 437, in which the listing is
    // read. ASCII is the same in both, so bytes below 0x80 are passed over, and a name without
    // higher bytes gives false.
    [[nodiscard]] bool readsOtherwise(const FieldDescriptor& descriptor) const
    {
        const char16_t* const ours = upperHalfOf(437);
        const char16_t* const theirs = upperHalfOf(nameCodePage_);
        for (const char byte : std::string_view{descriptor.name.data()}) {
            const auto value = static_cast<std::uint8_t>(byte);
            // A null table here means UTF-8, because nameCodePageOf yields no other page without
            // one; any byte from 0x80 up then reads otherwise. The null test must come first,
            // before the table is indexed.
            if (value >= 0x80 && (theirs == nullptr || theirs[value - 0x80] != ours[value - 0x80])) {
                return true;
            }
        }
        return false;
    }

    void fieldNames()
    {
        if (nameCodePage_ == 437) {
            return;
        }
        const auto chosen = [&](std::size_t i) { return readsOtherwise(field(i)); };
        if (countOf(chosen) == 0) {
            return;
        }
        // UTF-8 can come from a .cpg alone, since no language driver in the table stands for
        // 65001.
        if (nameCodePage_ == utf8CodePage) {
            text_.write("Read as UTF-8, as the .cpg says, ");
        } else {
            print(text_, "Read in code page %u, as %s, ", nameCodePage_,
                  facts_.cpg.found && codePageNamed(cpgLineOf(facts_.cpg).text()) ? "the .cpg says"
                                                                                    : "byte 29 states");
        }
        const bool one = countOf(chosen) == 1;
        text_.write(one ? "the name of field " : "the names of fields ");
        writeFieldNumbers(chosen);
        text_.write(one ? " is " : " are ");
        writeList(text_, held(), chosen, [&](std::size_t i) { writeName(field(i)); });
        text_.write(one ? "; the listing shows its bytes as code page 437." : "; the listing shows their bytes as code page 437.");
        emit("field-names");
    }

    // Compares the header length of bytes 8–9 with what the walk found. Three descriptors take 32
    // + 3 * 32 + 1 = 129 bytes, and a Visual FoxPro table 263 more, 392. The difference is told in
    // whole descriptors where it divides evenly, and in bytes otherwise.
    void headerLength()
    {
        const std::uint64_t found = facts_.blocks;
        const std::uint64_t taken = headerBytes + 32 * found + terminatorBytes;
        const std::uint64_t room = isVisualFoxPro(header_.version) ? visualFoxProRoom : 0;
        const std::uint64_t expected = taken + room;
        const std::uint64_t stated = header_.headerLength;
        // Many writers end the descriptors with 0x0D 0x00: a form of its own,
        // not a fault.
        if (stated == expected || (stated == expected + 1 && facts_.afterTerminator == 0x00)) {
            return;
        }
        // Dealt with apart, because no count of descriptors can be worked out from a header this
        // short.
        if (stated < headerBytes + terminatorBytes) {
            print(text_, "Bytes 8–9 give a header of %u byte%s, fewer than the 33 that even a table with no field "
                         "takes: readers will start the first record inside the header and read its bytes as data.",
                  stated, plural(stated));
            emit("header-length");
            return;
        }
        print(text_, "Readers start the first record where bytes 8–9 say the header ends, after %u bytes, but the %u "
                     "descriptor%s the walk found and the terminator take %u",
              stated, found, plural(found), taken);
        if (room > 0) {
            print(text_, " (%u with the 263 bytes Visual FoxPro keeps after it)", expected);
        }
        // The comparison stands first so that the unsigned subtraction after it cannot wrap. With
        // three descriptors found, a stated 161 leaves 128, which is room for 4 and so "1 more"; a
        // stated 140 leaves 107, no multiple of 32, and is told as 11 bytes more.
        const bool whole = stated >= headerBytes + terminatorBytes + room &&
                           (stated - headerBytes - terminatorBytes - room) % 32 == 0;
        if (whole) {
            const std::uint64_t roomFor = (stated - headerBytes - terminatorBytes - room) / 32;
            // roomFor and found differ here: equal counts would mean stated == expected, which has
            // returned already.
            print(text_, ": room for %u descriptor%s, %u %s than it found.", roomFor, plural(roomFor),
                  roomFor > found ? roomFor - found : found - roomFor, roomFor > found ? "more" : "fewer");
        } else {
            const std::uint64_t difference = stated > expected ? stated - expected : expected - stated;
            print(text_, ": %u byte%s %s.", difference, plural(difference), stated > expected ? "more" : "fewer");
        }
        emit("header-length");
    }

    void noTerminator()
    {
        print(text_, "No 0x0D terminator: the walk over the descriptors ran to the end of the file, after %u block%s, "
                     "so what the listing shows after the table's own fields is other bytes (records, or damage). ",
              facts_.blocks, plural(facts_.blocks));
        const std::uint64_t stated = header_.headerLength;
        print(text_, "Bytes 8–9 give a header of %u bytes", stated);
        // A length that fits whole descriptors hints at how many of the blocks are real fields:
        // 161 bytes give (161 - 33) / 32 = 4. Any other length is stated without a count.
        if (stated >= headerBytes + terminatorBytes && (stated - headerBytes - terminatorBytes) % 32 == 0) {
            const std::uint64_t roomFor = (stated - headerBytes - terminatorBytes) / 32;
            print(text_, ", room for %u descriptor%s", roomFor, plural(roomFor));
        }
        text_.write(".");
        emit("header-length");
    }

    // Adds up the record in two ways. The first takes the width as readers do, with bytes 16 and
    // 17 as one number for most types; the second takes byte 16 alone. Both start at 1 for the
    // deletion flag. A character field with 44 and 1 in those bytes counts as 300 in the first sum
    // and 44 in the second.
    void recordLength()
    {
        std::uint64_t listed = 1;
        std::uint64_t byteWidths = 1;
        bool wordWide = false;
        for (std::size_t i = 0; i < held(); ++i) {
            listed += readersWidthOf(field(i));
            byteWidths += field(i).width;
            wordWide = wordWide || readersWidthOf(field(i)) != field(i).width;
        }
        if (listed == header_.recordLength) {
            return;
        }
        print(text_, "Readers take each record as %u bytes, as bytes 10–11 say, but the deletion flag and the fields' "
                     "widths take %u: they will read the fields from the wrong places.",
              header_.recordLength, listed);
        // The second sum is worth telling just where some field's two widths differ; elsewhere
        // both sums are the same number.
        if (wordWide) {
            print(text_, " With the width of each field that is not Numeric or Float read as byte 16 alone, they take "
                         "%u, %s.",
                  byteWidths, byteWidths == header_.recordLength ? "which fits" : "which does not fit either");
        }
        emit("record-length");
    }

    void fieldCount()
    {
        const std::uint64_t count = facts_.blocks;
        const bool dbase3 = header_.version == 0x03 || header_.version == 0x83;
        // The larger limit is tested first, so a table gets one of the two sentences. With 200
        // fields, version 0x03 gets the second and version 0x8B gets none.
        if (count > 255) {
            print(text_, "The table has %u fields: dBASE IV and most readers take at most 255, and dBASE III 128; "
                         "readers may refuse it or drop the fields past their limit.",
                  count);
        } else if (count > 128 && dbase3) {
            print(text_, "The table has %u fields, more than the 128 that dBASE III takes, whose version byte it has; "
                         "dBASE IV and most readers take 255.",
                  count);
        } else {
            return;
        }
        // The walk counted more descriptors than the facts keep, so the reader is told how far the
        // field notes reach.
        if (count > held()) {
            print(text_, " The notes on its fields look at the first %u.", held());
        }
        emit("field-count");
    }

    void duplicateNames()
    {
        // Each field's first field of the same name, by the fields sorted by
        // name: n log n, where comparing every pair would take n squared.
        // Set as far as the fields go, not zeroed whole for every table.
        std::array<std::uint16_t, heldFieldLimit> order;    // NOLINT(cppcoreguidelines-pro-type-member-init)
        std::array<std::uint16_t, heldFieldLimit> firstOf;  // NOLINT(cppcoreguidelines-pro-type-member-init)
        std::array<std::uint16_t, heldFieldLimit> sizeOf;   // NOLINT(cppcoreguidelines-pro-type-member-init)
        // The arrays start with no defined contents. This loop sets order and sizeOf for each held
        // field, and the loop after the sort sets firstOf before it is read; the entries past
        // held() are not to be touched.
        for (std::size_t i = 0; i < held(); ++i) {
            order[i] = static_cast<std::uint16_t>(i);
            sizeOf[i] = 0;
        }
        // By name, and fields of one name by their number.
        std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(held()),
                  [&](std::uint16_t one, std::uint16_t other) {
                      return beforeInAnyCase(field(one), field(other)) ||
                             (!beforeInAnyCase(field(other), field(one)) && one < other);
                  });
        bool any = false;
        for (std::size_t at = 0; at < held(); ++at) {
            // Equal names are neighbours after the sort. The one before cannot be greater, so "not
            // before" means the same name.
            const bool sameAsBefore = at > 0 && !beforeInAnyCase(field(order[at - 1]), field(order[at]));
            // The head of a group is its lowest field number, thanks to the second rule of the
            // sort. For the names ID, NAME and id the order is 0, 2, 1, firstOf becomes 0, 1, 0,
            // and sizeOf[0] ends at 2.
            firstOf[order[at]] = sameAsBefore ? firstOf[order[at - 1]] : order[at];
            ++sizeOf[firstOf[order[at]]];
            any = any || sameAsBefore;
        }
        if (!any) {
            return;
        }
        const auto inGroupOf = [&](std::size_t first) {
            // The group's number is captured by value, since the parameter is gone by the time the
            // returned predicate runs; the arrays are captured by reference and last as long as
            // this method.
            return [&, first](std::size_t j) { return firstOf[j] == first; };
        };
        // Picks one field for each group of two or more, its first, so that a group is listed
        // once.
        const auto repeated = [&](std::size_t i) { return firstOf[i] == i && sizeOf[i] > 1; };
        text_.write("Fields share a name (in any case of letters): ");
        // A list within a list: the outer names at most ten groups and the inner at most ten
        // fields of each, both through writeList with its own closing count.
        writeList(text_, held(), repeated, [&](std::size_t i) {
            text_.write("fields ");
            writeList(text_, held(), inGroupOf(i), [&](std::size_t j) { print(text_, "%u", j + 1); });
            text_.write(" are ");
            writeName(field(i));
        });
        text_.write(". Readers that take each name for a column keep one of them, or refuse the table.");
        emit("duplicate-names");
    }

    void emptyNames()
    {
        const auto empty = [&](std::size_t i) { return field(i).name[0] == '\0'; };
        if (countOf(empty) == 0) {
            return;
        }
        const bool one = writeFieldsWord(empty);
        writeFieldNumbers(empty);
        text_.write(one ? " has no name (byte 0 is 0x00): readers may refuse the table, or name the field themselves."
                        : " have no names (byte 0 is 0x00): readers may refuse the table, or name the fields themselves.");
        emit("empty-names");
    }

    void nameCharacters()
    {
        const auto odd = [&](std::size_t i) {
            for (const char byte : std::string_view{field(i).name.data()}) {
                // Written as ranges of ASCII, so the answer depends on no locale, and a byte above
                // 0x7F fails each of them whether char is signed or not. An empty name has no byte
                // to test and is left to emptyNames().
                const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                   (byte >= '0' && byte <= '9') || byte == '_';
                if (!plain) {
                    return true;
                }
            }
            return false;
        };
        if (countOf(odd) == 0) {
            return;
        }
        const bool one = writeFieldsWord(odd);
        writeList(text_, held(), odd, [&](std::size_t i) {
            print(text_, "%u (\"", i + 1);
            writeName(field(i));
            text_.write("\")");
        });
        text_.write(one ? " has a name with characters other than letters, digits and the underscore (a space, a sign, "
                          "a byte above 0x7F): readers that make it a column name may change it, or refuse the table."
                        : " have names with characters other than letters, digits and the underscore (a space, a sign, "
                          "a byte above 0x7F): readers that make them column names may change them, or refuse the "
                          "table.");
        emit("name-characters");
    }

    void lowerCaseNames()
    {
        // One letter from a to z is enough. A name such as "Id" gets this note and not the one on
        // characters, as lower case counts as plain there.
        const auto lower = [&](std::size_t i) {
            for (const char byte : std::string_view{field(i).name.data()}) {
                if (byte >= 'a' && byte <= 'z') {
                    return true;
                }
            }
            return false;
        };
        if (countOf(lower) == 0) {
            return;
        }
        const bool one = writeFieldsWord(lower);
        writeList(text_, held(), lower, [&](std::size_t i) {
            print(text_, "%u (", i + 1);
            writeName(field(i));
            text_.write(")");
        });
        text_.write(one ? " has lower-case letters in its name, which dBASE writes in capitals: readers that match "
                          "names exactly may not find it."
                        : " have lower-case letters in their names, which dBASE writes in capitals: readers that match "
                          "names exactly may not find them.");
        emit("lower-case-names");
    }

    void unknownTypes()
    {
        // The version matters as well as the letter, because typeNameOf reads some letters by
        // format. Lower-case letters have no entry, so a type of 'c' is unknown.
        const auto unknown = [&](std::size_t i) { return typeNameOf(header_.version, field(i).type).empty(); };
        if (countOf(unknown) == 0) {
            return;
        }
        const bool one = writeFieldsWord(unknown);
        writeList(text_, held(), unknown, [&](std::size_t i) {
            const HexByte hex{field(i).type};
            const auto type = static_cast<char>(field(i).type);
            // The character itself is shown where it is printable ASCII other than the space: 0x63
            // appears as "0x63, c", while 0x0A appears as its number alone and so cannot break the
            // note's line.
            if (field(i).type > 0x20 && field(i).type < 0x7F) {
                print(text_, "%u (%s, %c)", i + 1, hex.c_str(), type);
            } else {
                print(text_, "%u (%s)", i + 1, hex.c_str());
            }
        });
        text_.write(one ? " has a type byte that no format of the dBASE family knows: readers may refuse the table, or "
                          "leave the field out."
                        : " have type bytes that no format of the dBASE family knows: readers may refuse the table, or "
                          "leave the fields out.");
        emit("unknown-types");
    }

    void numericDecimals()
    {
        const auto tooMany = [&](std::size_t i) {
            // The point needs a place of its own: a width of 5 can hold 4 decimals, as in ".1234",
            // but not 5. Zero decimals are let through first, since such a field has no point and
            // even a width of 0 would otherwise be caught.
            return (field(i).type == 'N' || field(i).type == 'F') && field(i).decimals > 0 &&
                   field(i).decimals >= field(i).width;
        };
        if (countOf(tooMany) == 0) {
            return;
        }
        const bool one = writeFieldsWord(tooMany);
        writeList(text_, held(), tooMany, [&](std::size_t i) {
            print(text_, "%u (width %u, %u decimals)", i + 1, field(i).width, field(i).decimals);
        });
        text_.write(one ? " has as many decimals as its width or more, where the point takes a place of the width too: "
                          "readers may refuse the table, or read its numbers wrongly."
                        : " have as many decimals as their width or more, where the point takes a place of the width "
                          "too: readers may refuse the table, or read its numbers wrongly.");
        emit("numeric-decimals");
    }

    // Reports on the companion that holds the values of memo fields. The note is called "memo"
    // where that file is absent, unreadable or shorter than its header, and "memo-file" where its
    // header could be looked at.
    void memo()
    {
        // writeAll() calls this for any table, so the condition that makes the descriptors
        // trustworthy as fields has to be repeated here.
        if (!facts_.terminated || isDbase7(header_.version)) {
            return;
        }
        // Which types keep their values outside the table depends on the version, so the letter
        // alone does not settle it.
        const auto needs = [&](std::size_t i) { return isMemoType(header_.version, field(i).type); };
        if (countOf(needs) == 0) {
            return;
        }
        const std::string_view extension = memoExtensionOf(header_.version);
        const std::string_view stem = stemOf(facts_.tableName);
        const Companion& memo = facts_.memo;
        if (!memo.found) {
            const bool one = writeFieldsWord(needs);
            writeFieldNumbers(needs);
            print(text_, " %s in a memo file, %s.%s, and none is beside the table (in any case of letters): readers "
                         "will show %s empty, or refuse the table.",
                  one ? "keeps its values" : "keep their values", stem, extension, one ? "its values" : "those values");
            emit("memo");
            return;
        }
        if (!memo.readable) {
            print(text_, "The memo file beside the table, %s, cannot be read: readers will show the values of its "
                         "memo fields empty, or refuse the table.",
                  memo.name());
            emit("memo");
            return;
        }
        memoFile(memo, extension);
    }

    void memoFile(const Companion& memo, std::string_view extension)
    {
        const auto& bytes = memo.bytes;
        // Has to come before the reads below, which go as far as byte 21: past this point the
        // whole header is known to have been read.
        if (memo.count < memoBytesRead) {
            print(text_, "The memo file beside the table, %s, holds %u byte%s, fewer than the 512 of its own header: "
                         "readers will find no value in it.",
                  memo.name(), memo.count, plural(memo.count));
            emit("memo");
            return;
        }
        if (extension == "FPT") {
            // FoxPro stores these numbers with the high byte first: 0x00 0x40 in bytes 6–7 is a
            // block size of 64. The .DBT branch further down reads its numbers with the low byte
            // first.
            const std::uint32_t blockSize = std::uint32_t{bytes[6]} << 8U | bytes[7];
            const std::uint32_t next = std::uint32_t{bytes[0]} << 24U | std::uint32_t{bytes[1]} << 16U |
                                       std::uint32_t{bytes[2]} << 8U | bytes[3];
            if (blockSize == 0) {
                print(text_, "The memo file beside the table, %s, gives its blocks a size of 0 (bytes 6–7): readers "
                             "cannot find a value in it.",
                      memo.name());
            } else {
                print(text_, "The memo file beside the table, %s, is a FoxPro memo file of %u-byte blocks (bytes 6–7), "
                             "its next free block %u.",
                      memo.name(), blockSize, next);
            }
            emit("memo-file");
            return;
        }
        if (extension != "DBT") {
            // Other memo files, such as .SMT, get no description. Nothing has been written yet, so
            // the buffer stays empty for the next check.
            return;
        }
        const std::uint32_t next = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8U |
                                   std::uint32_t{bytes[2]} << 16U | std::uint32_t{bytes[3]} << 24U;
        // Low byte first: 0x00 0x02 in bytes 20–21 is 512.
        const std::uint32_t blockSize = std::uint32_t{bytes[20]} | std::uint32_t{bytes[21]} << 8U;
        // Version 0x83 settles the format by itself, whatever bytes 20–21 hold, as dBASE III has
        // no block size there; under the other versions a zero in those bytes is taken as the sign
        // of the older form.
        if (header_.version == 0x83 || blockSize == 0) {
            print(text_, "The memo file beside the table, %s, is a dBASE III memo file: 512-byte blocks, its next "
                         "free block %u (bytes 0–3).",
                  memo.name(), next);
        } else {
            print(text_, "The memo file beside the table, %s, is a dBASE IV memo file of %u-byte blocks (bytes "
                         "20–21), its next free block %u.",
                  memo.name(), blockSize, next);
        }
        emit("memo-file");
    }

    // Checks the file's size against the header length plus the records. A header of 193 bytes and
    // 10 records of 50 take 693: a file of 693 passes, and so does one of 694 whose last byte is
    // 0x1A. At 643 the note says 50 bytes fewer, 1 record short; at 794 it says 100 more, 2
    // records.
    void fileSize()
    {
        // A negative size stands for one that is not known, and must be sorted out before the cast
        // makes it a huge number.
        if (facts_.size < 0) {
            return;
        }
        const auto size = static_cast<std::uint64_t>(facts_.size);
        const std::uint64_t records = header_.recordCount;
        const std::uint64_t recordLength = header_.recordLength;
        const std::uint64_t headerLength = header_.headerLength;
        // Worked out in 64 bits: a count near 4294967295 times a record length of up to 65535
        // would overflow 32 bits.
        const std::uint64_t taken = headerLength + records * recordLength;
        if (size == taken || (size == taken + 1 && facts_.lastByte == 0x1A)) {
            return;
        }
        if (size == taken + 1 && facts_.lastByte) {
            const HexByte hex{*facts_.lastByte};
            print(text_, "One byte follows the header and the records, %s, where the end-of-file byte 0x1A goes: "
                         "readers pass over it, but it may be left of a record written in part.",
                  hex.c_str());
            emit("file-size");
            return;
        }
        // Kept apart from the shortage of records below, since here not even the header is whole.
        if (size < headerLength) {
            print(text_, "The file is %u byte%s, fewer than the header of %u bytes that bytes 8–9 give: it has been "
                         "cut short, and readers will find no record in it.",
                  size, plural(size), headerLength);
            emit("file-size");
            return;
        }
        const auto inRecords = [&](std::uint64_t bytes, const char* what) {
            // The test for zero guards the division, as a damaged header may give a record length
            // of 0. A difference that is no whole number of records adds nothing to the sentence.
            if (recordLength > 0 && bytes % recordLength == 0) {
                const std::uint64_t count = bytes / recordLength;
                print(text_, ": %u record%s %s", count, plural(count), what);
            }
        };
        if (size < taken) {
            const std::uint64_t shortBy = taken - size;
            print(text_, "The file is %u bytes, %u fewer than the header and %u record%s of %u byte%s take (%u)", size,
                  shortBy, records, plural(records), recordLength, plural(recordLength), taken);
            inRecords(shortBy, "short");
            text_.write(". Readers will miss the last records, or refuse the table.");
        } else {
            // One byte is taken off for the end-of-file byte, and the total shown in the sentence,
            // taken + 1, counts it too, so the numbers in the note add up.
            const std::uint64_t extra = size - taken - 1;
            print(text_, "The file is %u bytes, %u more than the header, %u record%s of %u byte%s and the end-of-file "
                         "byte take (%u)",
                  size, extra, records, plural(records), recordLength, plural(recordLength), taken + 1);
            inRecords(extra, "more");
            print(text_, ". Readers go by the count in bytes 4–7, %u, and will not see what is more.", records);
        }
        emit("file-size");
    }

    void largeFile()
    {
        constexpr std::int64_t twoGiB = std::int64_t{1} << 31U;
        constexpr std::int64_t fourGiB = std::int64_t{1} << 32U;
        // The higher limit goes first, as a size past it is past the lower one as well. Both
        // limits belong to the warning: 2147483648 is already one more than a signed 32-bit number
        // can hold. An unknown, negative size falls through to the return.
        if (facts_.size >= fourGiB) {
            print(text_, "The file is %u bytes, 4 GiB or more: past the reach of a 32-bit place in a file, which many "
                         "readers keep; they will stop short of its end or refuse it.",
                  static_cast<std::uint64_t>(facts_.size));
        } else if (facts_.size >= twoGiB) {
            print(text_, "The file is %u bytes, 2 GiB or more: readers that keep their place in a file as a signed "
                         "32-bit number stop short of its end, or refuse it.",
                  static_cast<std::uint64_t>(facts_.size));
        } else {
            return;
        }
        emit("large-file");
    }

    const TableFacts& facts_;
    const TableHeader& header_;
    NoteVisitor& visitor_;
    // 437, or a page that readsCodePage accepts; readsOtherwise() depends on this.
    unsigned nameCodePage_;
    NoteText text_;
};

}  // namespace

// Adds as much as the buffer still holds and drops the rest without a sign. length_ grows by no
// more than the room left, so it stays within the capacity and the subtraction here cannot wrap.
void NoteText::write(std::string_view bytes)
{
    std::size_t count = bytes.size() < capacity - length_ ? bytes.size() : capacity - length_;
    // Cut at a character's start, never inside one.
    if (count < bytes.size()) {
        // bytes[count] is the first byte to be left out. While it is a continuation byte
        // (10xxxxxx) the cut lies inside a character, so it moves back. With two bytes of room,
        // the dash E2 80 93 goes from 2 to 1 to 0 and is left out whole.
        while (count > 0 && (static_cast<std::uint8_t>(bytes[count]) & 0xC0U) == 0x80) {
            --count;
        }
    }
    std::copy_n(bytes.data(), count, bytes_.data() + length_);
    length_ += count;
}

// Null for a byte with no entry, which includes 0x00, so callers that tell "none stated" from
// "unknown" look at the byte too. The pointer leads into the constant table and stays valid for
// the whole run.
const LanguageDriver* languageDriverOf(std::uint8_t byte)
{
    for (const LanguageDriver& driver : languageDrivers) {
        if (driver.byte == byte) {
            return &driver;
        }
    }
    return nullptr;
}

std::string_view versionNameOf(std::uint8_t version)
{
    for (const VersionName& entry : versionNames) {
        if (entry.byte == version) {
            return entry.name;
        }
    }
    return {};
}

// The width that counts toward a record. In Numeric and Float fields byte 17 holds the decimals,
// so byte 16 stands alone: a Float of width 10 with 2 decimals counts as 10, where the two bytes
// as one number would give 522.
std::uint32_t readersWidthOf(const FieldDescriptor& field)
{
    return field.type == 'N' || field.type == 'F' ? field.width : field.widthWord;
}

std::string_view typeNameOf(std::uint8_t version, std::uint8_t type)
{
    // Has to come before the search, which would find the same letter under its dBASE meaning and
    // return "Binary".
    if (type == 'B' && isVisualFoxPro(version)) {
        return "Double";
    }
    for (const TypeName& entry : typeNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return {};
}

// Reduces a .cpg to its first line, as UTF-8 text without blanks at its ends. The steps depend on
// their order: the encoding first, then the end of the line, then the trimming. The result holds
// its own copy of the bytes, so it does not depend on the local buffer that text may point into.
CpgLine cpgLineOf(const Companion& cpg)
{
    CpgLine line;
    std::string_view text = cpg.text();
    std::array<char, cpgBytesRead> narrowed{};
    // UTF-16 with its byte-order mark: the characters of ASCII taken, any
    // other as '?', which names no code page.
    if (text.size() >= 2 && (partOf(text, 0, 2) == "\xFF\xFE" || partOf(text, 0, 2) == "\xFE\xFF")) {
        const bool little = text[0] == '\xFF';
        std::size_t length = 0;
        // Starts past the byte-order mark and takes two bytes at a time; a single byte left at the
        // end is ignored. FF FE 34 00 33 00 37 00 gives "437", and so does FE FF 00 34 00 33 00
        // 37.
        for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
            const auto low = static_cast<std::uint8_t>(text[little ? i : i + 1]);
            const auto high = static_cast<std::uint8_t>(text[little ? i + 1 : i]);
            narrowed[length++] = high == 0 && low < 0x80 ? static_cast<char>(low) : '?';
        }
        text = {narrowed.data(), length};
    } else if (partOf(text, 0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // The line ends at any line end of ASCII or Unicode: LF, VT, FF, CR,
    // the separators 0x1C-0x1F, NEL (0x85, or C2 85 in UTF-8), U+2028, U+2029.
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        const auto byte = static_cast<std::uint8_t>(text[end]);
        if ((byte >= 0x0A && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x1F) || byte == 0x85 ||
            partOf(text, end, 2) == "\xC2\x85" || partOf(text, end, 3) == "\xE2\x80\xA8" ||
            partOf(text, end, 3) == "\xE2\x80\xA9") {
            break;
        }
    }
    text = partOf(text, 0, end);
    // codePageNamed compares the whole line, so a blank left at either end would hide a known
    // name.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // Shown as text: bytes that are no UTF-8 are read as code page 437.
    struct Into {
        // A sink in the shape that writeDecoded wants, which fills the line's fixed array and
        // drops what goes past it.
        CpgLine& line;
        void write(std::string_view bytes)
        {
            for (const char byte : bytes) {
                if (line.length < line.bytes.size()) {
                    line.bytes[line.length++] = byte;
                }
            }
        }
    } into{line};
    if (isUtf8(text)) {
        into.write(text);
    } else {
        writeDecoded(into, text, 437);
    }
    return line;
}

// Reads a line as the name of a code page: "UTF-8", a bare number, or a number after one known
// prefix, in any case of letters. "windows-1252" and "CP1252" both give 1252, while "cp" alone
// gives nothing. The number is not checked against known pages; a caller that wants to decode with
// it must ask readsCodePage.
std::optional<unsigned> codePageNamed(std::string_view line)
{
    const auto lower = [](char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte; };
    std::array<char, 32> folded{};
    std::size_t length = 0;
    for (const char byte : line) {
        // A line longer than this array is no name that the rules below know, so it is turned down
        // rather than cut, since a cut line might match by chance.
        if (length == folded.size()) {
            return std::nullopt;
        }
        folded[length++] = lower(byte);
    }
    std::string_view name{folded.data(), length};
    // Tried before the prefixes because "utf-8" holds no code page number of its own.
    if (name == "utf-8" || name == "utf8" || name == "65001") {
        return utf8CodePage;
    }
    for (const std::string_view prefix : {"windows-", "ansi ", "oem ", "cp", "ibm"}) {
        if (partOf(name, 0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            // One prefix at most is taken off, so "cpibm437" is left with letters and refused.
            break;
        }
    }
    // Five digits reach the highest page used here, 65001, and keep the number at 99999 or less,
    // so it cannot overflow.
    if (name.empty() || name.size() > 5) {
        return std::nullopt;
    }
    unsigned number = 0;
    for (const char digit : name) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned>(digit - '0');
    }
    return number;
}

// Picks the page for decoding field names: the .cpg goes before byte 29, and 437 is the last
// resort. Each candidate must be one the notes can decode, or the next is tried. A .cpg of "932"
// beside a byte 29 of 0x03 yields 1252, and a byte 29 of 0x13 with no .cpg yields 437.
unsigned nameCodePageOf(const TableFacts& facts)
{
    if (facts.cpg.found && facts.cpg.readable) {
        const std::optional<unsigned> named = codePageNamed(cpgLineOf(facts.cpg).text());
        if (named && readsCodePage(*named)) {
            return *named;
        }
    }
    const LanguageDriver* const driver = languageDriverOf(facts.header.languageDriver);
    if (driver != nullptr && readsCodePage(driver->codePage)) {
        return driver->codePage;
    }
    return 437;
}

// The year byte counts from 1900, so the years run from 1900 to 2155. Nothing comes back for a
// month or day out of range, which covers the zeros of a date that was left blank.
std::optional<CalendarDate> calendarDateOf(const TableHeader& header)
{
    const unsigned year = 1900U + header.year;
    const unsigned month = header.month;
    const unsigned day = header.day;
    // The month is checked here, ahead of its use as an index into days; a month of 0 would
    // otherwise reach before the array.
    if (month < 1 || month > 12 || day < 1) {
        return std::nullopt;
    }
    // The rule for whole centuries matters in this range: 29 February is a date for year byte 100
    // (2000) and none for 0 (1900) or 200 (2100).
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned last = month == 2 && leap ? 29 : days[month - 1];
    if (day > last) {
        return std::nullopt;
    }
    return CalendarDate{year, month, day};
}

void writeNotes(const TableFacts& facts, NoteVisitor& visitor)
{
    // The writer lives for this one statement, so the visitor has received each note by the time
    // writeNotes returns.
    NoteWriter{facts, visitor}.writeAll();
}

}  // namespace kelvor
