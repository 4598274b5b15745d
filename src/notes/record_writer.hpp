#pragma once

#include "system_services.hpp"
#include "table_facts.hpp"

namespace kelvor {

// A table's notes for people: a line with its path and a colon, then its
// notes, one a line, "name: words".
void writeTextRecord(OutputStream& output, const char* path, const TableFacts& facts);

// A table's record for scripts: one JSON object on one line, the fields of
// doc/kelvor-notes.schema.json.
void writeJsonRecord(OutputStream& output, const char* path, const TableFacts& facts);

// The sentence that says why a table was not read.
[[nodiscard]] std::string_view unreadMessage(Unread unread);

}  // namespace kelvor
