/*
 * Writes a table's facts as a text record or as one line of JSON. Both forms get the notes from
 * writeNotes through a NoteVisitor: TextNotes prints a line for each, JsonNotes an element of an
 * array. JSON is streamed piece by piece with no tree behind it, so commas and braces depend on
 * the order of the calls. Strings pass through JsonText, which escapes them, or through writeHex,
 * whose digits need no escaping.
 */
#include "record_writer.hpp"

#include <array>

#include "code_pages.hpp"
#include "literal.hpp"
#include "notes.hpp"
#include "text_part.hpp"

namespace kelvor {

namespace {

// The record's format: a change that a reader of the old one would misread
// takes the next number, and the schema with it.
constexpr unsigned recordFormat = 1;

// The letter of JSON's two-character escape of `byte`, or 0 where it has none.
[[nodiscard]] char shortFormOf(std::uint8_t byte)
{
    switch (byte) {
    case '"':
        return '"';
    case '\\':
        return '\\';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    default:
        return 0;
    }
}

// Writes text into a JSON string, escaping what JSON asks: the quote, the
// backslash and the control characters.
class JsonText {
public:
    explicit JsonText(OutputStream& output) noexcept : output_{output} {}

    // Copies runs of plain bytes whole and breaks only at a byte to escape. For a"b the quote at
    // index 1 sends out "a", then \" and moves `plain` to 2; the last write sends "b". It keeps
    // nothing between calls, so a string may arrive in pieces.
    void write(std::string_view text)
    {
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // would count as control characters. They pass unchanged, so the text has to be UTF-8
            // already.
            const auto byte = static_cast<std::uint8_t>(text[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                continue;
            }
            output_.write(partOf(text, plain, i - plain));
            plain = i + 1;
            const char shortForm = shortFormOf(byte);
            if (shortForm != 0) {
                const char escaped[2] = {'\\', shortForm};
                output_.write({escaped, 2});
            } else {
                constexpr std::string_view digits = "0123456789abcdef";
                const char escaped[6] = {'\\', 'u', '0', '0', digits[byte >> 4U], digits[byte & 0x0FU]};
                output_.write({escaped, 6});
            }
        }
        output_.write(partOf(text, plain));
    }

private:
    OutputStream& output_;
};

// Takes text that is UTF-8 already. Bytes from a table or a file name go through
// writeDecodedString.
void writeString(OutputStream& output, std::string_view utf8)
{
    JsonText text{output};
    output.write("\"");
    text.write(utf8);
    output.write("\"");
}

void writeDecodedString(OutputStream& output, std::string_view bytes, unsigned codePage)
{
    JsonText text{output};
    output.write("\"");
    // writeDecoded is given the JsonText in place of the stream, so escaping is applied to the
    // decoded text and not to the raw bytes.
    writeDecoded(text, bytes, codePage);
    output.write("\"");
}

// A name's bytes in hex: at most 11 of them, written at once.
void writeHex(OutputStream& output, std::string_view bytes)
{
    constexpr std::string_view digits = "0123456789abcdef";
    // Room for both quotes and the digits of 64 bytes, 130 characters. A path can be longer than
    // that, and is then written in several pieces.
    std::array<char, 2 + 2 * 64> text{};
    std::size_t length = 0;
    text[length++] = '"';
    for (const char byte : bytes) {
        // Keeps room for two digits and the closing quote. After 64 bytes the length is 129, and
        // 129 + 3 > 130 sends the buffer out; after 63 it is 127, and the next byte still fits.
        if (length + 3 > text.size()) {
            output.write({text.data(), length});
            length = 0;
        }
        const auto value = static_cast<std::uint8_t>(byte);
        text[length++] = digits[value >> 4U];
        text[length++] = digits[value & 0x0FU];
    }
    text[length++] = '"';
    output.write({text.data(), length});
}

// Empty text stands for a name that is not known, and becomes a bare null, not an empty string.
void writeNullOr(OutputStream& output, std::string_view utf8)
{
    if (utf8.empty()) {
        output.write("null");
    } else {
        writeString(output, utf8);
    }
}

// The path as text, and as bytes where it is no UTF-8.
void writePath(OutputStream& output, std::string_view path)
{
    output.write("\"path\":");
    writeDecodedString(output, path, utf8CodePage);
    if (!isUtf8(path)) {
        output.write(",\"path_bytes\":");
        writeHex(output, path);
    }
}

class JsonNotes final : public NoteVisitor {
public:
    explicit JsonNotes(OutputStream& output) noexcept : output_{output} {}

    // The comma comes before each element but the first, so no trailing one has to be taken back.
    // This makes an object good for a single array.
    void note(std::string_view name, std::string_view text) override
    {
        output_.write(first_ ? "{\"name\":" : ",{\"name\":");
        first_ = false;
        writeString(output_, name);
        output_.write(",\"text\":");
        writeString(output_, text);
        output_.write("}");
    }

private:
    OutputStream& output_;
    bool first_ = true;
};

class TextNotes final : public NoteVisitor {
public:
    explicit TextNotes(OutputStream& output) noexcept : output_{output} {}

    void note(std::string_view name, std::string_view text) override
    {
        print(output_, "%s: %s\n", name, text);
    }

private:
    OutputStream& output_;
};

// Writes only the descriptors held, at most heldFieldLimit. The record's "blocks" gives the full
// count, so a reader can tell when fields were left out.
void writeFields(OutputStream& output, const TableFacts& facts, unsigned codePage)
{
    std::uint64_t offset = 1;  // after the deletion flag
    for (std::size_t i = 0; i < facts.heldFields; ++i) {
        const FieldDescriptor& field = facts.fields[i];
        // The view ends at the name's first 0x00, so the array has to hold one. Bytes after it are
        // not shown.
        const std::string_view name = field.name.data();
        const char type = static_cast<char>(field.type);
        // Only type N takes its width from `width` alone; the other types take it from
        // `widthWord`.
        const std::uint32_t width = field.type == 'N' ? field.width : field.widthWord;
        output.write(i == 0 ? "{" : ",{");
        print(output, "\"number\":%u,\"name\":", i + 1);
        writeDecodedString(output, name, codePage);
        output.write(",\"name_hex\":");
        writeHex(output, name);
        output.write(",\"type\":");
        // The type is shown by its character in code page 437, whatever page the names use;
        // "type_byte" keeps the number itself.
        writeDecodedString(output, {&type, 1}, 437);
        print(output, ",\"type_byte\":%u,\"type_name\":", field.type);
        writeNullOr(output, typeNameOf(facts.header.version, field.type));
        print(output, ",\"width\":%u,\"decimals\":%u,\"offset\":%u}", width, field.decimals, offset);
        // The offset moves on by readersWidthOf, not by the width printed above. Reader's widths
        // of 10 and 5 give the offsets 1 and 11, and 16 for a third field.
        offset += readersWidthOf(field);
    }
}

void writeTableRecord(OutputStream& output, const TableFacts& facts)
{
    const TableHeader& header = facts.header;
    print(output, ",\"version\":{\"byte\":%u,\"name\":", header.version);
    writeNullOr(output, versionNameOf(header.version));
    print(output, "},\"date\":{\"year\":%u,\"month\":%u,\"day\":%u,\"calendar\":", header.year, header.month,
          header.day);
    // The three numbers are written as stored in either case; "calendar" is null when they make no
    // date. 2024, 3 and 7 give "2024-03-07".
    if (const std::optional<CalendarDate> date = calendarDateOf(header)) {
        print(output, "\"%04u-%02u-%02u\"}", date->year, date->month, date->day);
    } else {
        output.write("null}");
    }
    print(output, ",\"records\":%u,\"header_length\":%u,\"record_length\":%u", header.recordCount,
          header.headerLength, header.recordLength);
    print(output, ",\"language_driver\":{\"byte\":%u,\"code_page\":", header.languageDriver);
    // A byte without a known driver still leaves its number in the record, with null for both code
    // page and name.
    if (const LanguageDriver* const driver = languageDriverOf(header.languageDriver)) {
        print(output, "%u,\"name\":", driver->codePage);
        writeString(output, driver->script);
        output.write("}");
    } else {
        output.write("null,\"name\":null}");
    }
    output.write(",\"cpg\":");
    // Three cases stay apart: no file is null, a file that could not be read is an object with a
    // null line, and a readable one has its line as text.
    if (facts.cpg.found) {
        output.write("{\"name\":");
        writeDecodedString(output, facts.cpg.name(), utf8CodePage);
        output.write(",\"line\":");
        if (facts.cpg.readable) {
            writeString(output, cpgLineOf(facts.cpg).text());
        } else {
            output.write("null");
        }
        output.write("}");
    } else {
        output.write("null");
    }
    // Chosen once, so that the page named in the record is the one that the field names are
    // decoded with.
    const unsigned codePage = nameCodePageOf(facts);
    print(output, ",\"name_code_page\":%u,\"terminated\":%s,\"blocks\":%u,\"size\":", codePage,
          facts.terminated ? "true" : "false", facts.blocks);
    // A negative size means that it is not known, and is written as null, not as a huge unsigned
    // number.
    if (facts.size >= 0) {
        print(output, "%u", static_cast<std::uint64_t>(facts.size));
    } else {
        output.write("null");
    }
    output.write(",\"fields\":[");
    writeFields(output, facts, codePage);
    output.write("],\"notes\":[");
    JsonNotes notes{output};
    writeNotes(facts, notes);
    output.write("]");
}

}  // namespace

std::string_view unreadMessage(Unread unread)
{
    switch (unread) {
    case Unread::cannotOpen:
        return "The file cannot be opened: there is no such file, it is a folder, or it may not be read.";
    case Unread::noHeader:
        return "The file holds fewer than the 32 bytes of a table's header: it is no table, or it was cut short.";
    case Unread::none:
        break;
    }
    // Unread::none gives empty text; both callers ask only after ruling it out.
    return {};
}

void writeTextRecord(OutputStream& output, const char* path, const TableFacts& facts)
{
    print(output, "%s:\n", path);
    if (facts.unread != Unread::none) {
        print(output, "not-read: %s\n", unreadMessage(facts.unread));
        // Stops here because `facts` still holds the header of the table inspected before this
        // one.
        return;
    }
    TextNotes notes{output};
    writeNotes(facts, notes);
}

// Each part after the path starts with its own comma and leaves none behind, so either branch can
// be followed by the closing brace. Line ends inside strings are escaped, which keeps the object
// on one line.
void writeJsonRecord(OutputStream& output, const char* path, const TableFacts& facts)
{
    print(output, "{\"format\":%u,", recordFormat);
    writePath(output, path);
    if (facts.unread != Unread::none) {
        output.write(",\"status\":1,\"message\":");
        writeString(output, unreadMessage(facts.unread));
    } else {
        output.write(",\"status\":0");
        writeTableRecord(output, facts);
    }
    output.write("}\n");
}

}  // namespace kelvor
