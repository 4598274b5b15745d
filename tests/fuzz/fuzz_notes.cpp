// Feeds arbitrary bytes as a table and the files beside it through the notes
// program's real reading and writers, in both forms, and checks what every
// record must be whatever the bytes: text in UTF-8; in JSON one line, which
// holds no byte below 0x20 (each such is escaped) and begins and ends as a
// record does; the same notes, by name, in both forms.
//
// Byte 0 says what stands beside the table: bit 0 a .cpg, bit 1 a memo file
// (.DBT), bit 2 a .cpg that cannot be read; byte 1 is the .cpg's length, taken
// from the end of the input, and the memo file is the last 512 bytes before it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "code_pages.hpp"
#include "notes/notes_run.hpp"
#include "support/fake_folders.hpp"

namespace {

using kelvor::test::FakeFolders;

constexpr std::size_t controlSize = 2;

void fail(const char* what, const std::string& output)
{
    std::fprintf(stderr, "fuzz_notes: %s\n%s\n", what, output.c_str());
    std::abort();
}

std::string run(FakeFolders& system, std::vector<const char*> arguments)
{
    system.output.clear();
    std::array<char, 4096> outputBuffer{};
    std::array<char, 64> errorBuffer{};
    kelvor::OutputStream output{system, kelvor::standardOutput, outputBuffer};
    kelvor::OutputStream errors{system, kelvor::standardError, errorBuffer};
    static_cast<void>(kelvor::runNotes(arguments, system, system, output, errors));
    return system.output;
}

// The names of the notes in the order given, from "name: " at each line's
// start in the text form, or from each {"name":" in the JSON form's notes.
std::vector<std::string> textNotes(const std::string& text)
{
    std::vector<std::string> names;
    for (std::size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size(); at = text.find('\n', at + 1)) {
        names.push_back(text.substr(at + 1, text.find(": ", at + 1) - at - 1));
    }
    return names;
}

std::vector<std::string> jsonNotes(const std::string& line)
{
    std::vector<std::string> names;
    const std::size_t notes = line.rfind(",\"notes\":[");
    if (notes == std::string::npos) {
        return names;
    }
    const std::string key = "{\"name\":\"";
    for (std::size_t at = line.find(key, notes); at != std::string::npos; at = line.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        names.push_back(line.substr(start, line.find('"', start) - start));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < controlSize) {
        return 0;
    }
    const std::uint8_t beside = data[0];
    std::size_t cpgLength = data[1];
    std::string_view rest{reinterpret_cast<const char*>(data) + controlSize, size - controlSize};  // NOLINT
    FakeFolders system;
    if ((beside & 1U) != 0 && cpgLength <= rest.size()) {
        system.add("d/T.cpg", std::string{rest.substr(rest.size() - cpgLength)});
        rest.remove_suffix(cpgLength);
        if ((beside & 4U) != 0) {
            system.unopenable.insert("d/T.cpg");
        }
    }
    if ((beside & 2U) != 0 && rest.size() >= 512) {
        system.add("d/T.DBT", std::string{rest.substr(rest.size() - 512)});
        rest.remove_suffix(512);
    }
    system.add("d/T.DBF", std::string{rest});

    const std::string text = run(system, {"d/T.DBF"});
    const std::string json = run(system, {"--json", "d/T.DBF"});
    if (!kelvor::isUtf8(text)) {
        fail("the text is no UTF-8", text);
    }
    if (!kelvor::isUtf8(json) || json.rfind("{\"format\":1,\"path\":\"d/T.DBF\",\"status\":", 0) != 0 ||
        json.size() < 3 || json.substr(json.size() - 2) != "}\n") {
        fail("the record does not begin or end as a record does", json);
    }
    for (std::size_t i = 0; i + 1 < json.size(); ++i) {
        if (static_cast<std::uint8_t>(json[i]) < 0x20) {
            fail("the record holds a byte below 0x20", json);
        }
    }
    std::vector<std::string> fromText = textNotes(text);
    if (!fromText.empty() && fromText.front() == "not-read") {
        fromText.clear();
    }
    if (fromText != jsonNotes(json)) {
        fail("the two forms give other notes", text + json);
    }
    return 0;
}
