#pragma once

#include <cstdint>

#include "system_services.hpp"
#include "table_file.hpp"

namespace kelvor {

// The position of a descriptor among those listed: 1 for the first.
using Ordinal = std::uint64_t;

void writeListingHead(OutputStream& output, const char* path, const TableHeader& header);
void writeFieldLine(OutputStream& output, Ordinal ordinal, const FieldDescriptor& descriptor);
void writeTotalLine(OutputStream& output, const TableHeader& header);

}  // namespace kelvor
