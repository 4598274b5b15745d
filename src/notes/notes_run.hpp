#pragma once

#include <span>

#include "system_calls.hpp"
#include "system_services.hpp"

namespace kelvor {

// The notes program's statuses: every table read; one or more not; the
// command line refused.
enum class NotesStatus : int {
    success = 0,
    tableNotRead = 1,
    usage = 2,
};

// The whole run of kelvor-notes over `arguments` (those after its own name):
// each table's record on `output` as the table is done, the refusal of a
// command line and a failed write on `errors`.
[[nodiscard]] NotesStatus runNotes(std::span<const char* const> arguments, SystemCalls& system,
                                   CompanionCalls& companions, OutputStream& output, OutputStream& errors);

[[nodiscard]] int runNotesProcess(std::span<const char* const> arguments, SystemCalls& system,
                                  CompanionCalls& companions);

}  // namespace kelvor
