// The byte layout of a table file (dBASE III form) and of the index file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_table.h"

namespace folio {

constexpr std::size_t kTablePrefixSize = 32;  // the fixed part in front of the field descriptors
constexpr std::size_t kFieldDescriptorSize = 32;
constexpr char kTableEofByte = 0x1A;

// Date of the last change as it stands in the header.
struct TableDate {
  int year = 0;  // full year; the header keeps it modulo 100
  int month = 1;
  int day = 1;
};

// Today's date from the system clock (local time).
TableDate Today();

// The shape of a table as its header describes it.
struct TableLayout {
  std::vector<FieldDef> fields;
  std::size_t header_len = 0;  // 32 * fields + 34 for the tables we write
  std::size_t record_len = 0;  // 1 + the sum of the field widths
  std::uint32_t count = 0;
};

// 32 * fields + 34: the fixed part, the descriptors and the end-of-header bytes.
std::size_t HeaderLength(std::size_t field_count);
// 1 (the deletion mark) + the sum of the widths.
std::size_t RecordLength(const std::vector<FieldDef>& fields);

// The header of a table with these fields and count records, changed on date.
std::string EncodeTableHeader(const std::vector<FieldDef>& fields, std::uint32_t count, const TableDate& date);

// The header length read from the fixed part (at least kTablePrefixSize bytes);
// 0 when the fixed part already shows that the bytes are not a table file.
std::size_t HeaderLengthOf(std::string_view prefix);

// Reads a whole header (header-length bytes) of a file of file_size bytes.
// False unless the version is 3 (its top bit ignored), every field is a
// character field, the descriptors end with 0x0D inside the header, the record
// length matches the fields and the file holds all the records it counts.
bool ParseTableHeader(std::string_view header, std::uint64_t file_size, TableLayout* layout);

// The index file: the record numbers of the index entries in key order.
std::string EncodeIndexFile(std::size_t key_field, std::size_t key_width, bool unique,
                            const std::vector<std::uint32_t>& order);

}  // namespace folio
