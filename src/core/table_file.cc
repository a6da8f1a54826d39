#include "core/table_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <ctime>

namespace folio {

namespace {

void Put16(std::string* out, std::size_t at, std::size_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string* out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

unsigned Byte(std::string_view s, std::size_t at) { return static_cast<unsigned char>(s[at]); }

std::size_t Get16(std::string_view s, std::size_t at) { return Byte(s, at) | (Byte(s, at + 1) << 8); }

std::uint32_t Get32(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(Byte(s, at)) | (static_cast<std::uint32_t>(Byte(s, at + 1)) << 8) |
         (static_cast<std::uint32_t>(Byte(s, at + 2)) << 16) | (static_cast<std::uint32_t>(Byte(s, at + 3)) << 24);
}

}  // namespace

TableDate Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return TableDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::size_t HeaderLength(std::size_t field_count) {
  return kTablePrefixSize + kFieldDescriptorSize * field_count + 2;
}

std::size_t RecordLength(const std::vector<FieldDef>& fields) {
  std::size_t len = 1;
  for (const FieldDef& f : fields) len += static_cast<std::size_t>(f.width);
  return len;
}

// Table file header, all numbers little-endian:
//   0   version 0x03
//   1   date of the last change: year % 100, month, day
//   4   record count (4 bytes)
//   8   header length = 32 * fields + 34 (2 bytes)
//   10  record length = 1 + sum of the widths (2 bytes)
//   12  20 zero bytes
//   32  one 32-byte descriptor per field, in field order:
//         0  name, 0x00-padded to 11 bytes
//         11 type "C"
//         16 width % 256
//         17 width / 256 (a character field keeps the high byte of its width
//            where a numeric field keeps its decimals)
//         every other byte zero
//   then 0x0D 0x00.
// The records follow the header: one mark byte (" " kept, "*" deleted) and the
// field values side by side; the byte 0x1A ends the file.
std::string EncodeTableHeader(const std::vector<FieldDef>& fields, std::uint32_t count, const TableDate& date) {
  const std::size_t header_len = HeaderLength(fields.size());
  const std::size_t record_len = RecordLength(fields);
  assert(header_len <= 0xFFFF && record_len <= 0xFFFF);
  std::string h(header_len, '\0');
  h[0] = 0x03;
  h[1] = static_cast<char>(date.year % 100);
  h[2] = static_cast<char>(date.month);
  h[3] = static_cast<char>(date.day);
  Put32(&h, 4, count);
  Put16(&h, 8, header_len);
  Put16(&h, 10, record_len);
  std::size_t at = kTablePrefixSize;
  for (const FieldDef& f : fields) {
    std::memcpy(&h[at], f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    h[at + 11] = 'C';
    h[at + 16] = static_cast<char>(f.width & 0xFF);
    h[at + 17] = static_cast<char>((f.width >> 8) & 0xFF);
    at += kFieldDescriptorSize;
  }
  h[at] = 0x0D;
  return h;
}

std::size_t HeaderLengthOf(std::string_view prefix) {
  if (prefix.size() < kTablePrefixSize) return 0;
  if ((Byte(prefix, 0) & 0x7F) != 0x03) return 0;
  const std::size_t header_len = Get16(prefix, 8);
  // At least one descriptor and the 0x0D behind it.
  if (header_len < kTablePrefixSize + kFieldDescriptorSize + 1) return 0;
  return header_len;
}

bool ParseTableHeader(std::string_view header, std::uint64_t file_size, TableLayout* layout) {
  const std::size_t header_len = HeaderLengthOf(header);
  if (header_len == 0 || header.size() < header_len || file_size < header_len) return false;
  TableLayout out;
  out.header_len = header_len;
  out.record_len = Get16(header, 10);
  out.count = Get32(header, 4);
  std::size_t at = kTablePrefixSize;
  for (;;) {
    if (at >= header_len) return false;  // no 0x0D inside the header
    if (Byte(header, at) == 0x0D) break;
    if (at + kFieldDescriptorSize > header_len) return false;
    std::string_view d = header.substr(at, kFieldDescriptorSize);
    if (d[11] != 'C') return false;
    FieldDef f;
    std::string_view name = d.substr(0, 11);
    f.name = std::string(name.substr(0, name.find('\0')));
    f.width = static_cast<int>(Get16(d, 16));
    if (f.name.empty() || f.width == 0) return false;
    out.fields.push_back(std::move(f));
    at += kFieldDescriptorSize;
  }
  if (out.fields.empty() || out.record_len != RecordLength(out.fields)) return false;
  const std::uint64_t needed =
      static_cast<std::uint64_t>(header_len) + static_cast<std::uint64_t>(out.count) * out.record_len;
  if (needed > file_size) return false;
  *layout = std::move(out);
  return true;
}

// Index file, all numbers little-endian:
//   0   "FNTX"
//   4   layout version 1 (2 bytes)
//   6   key field number, from 1 (2 bytes)
//   8   key width (2 bytes)
//   10  1 when unique, else 0
//   11  zero
//   12  number of entries (4 bytes)
//   16  the record number of each entry (4 bytes each), in ascending key order
std::string EncodeIndexFile(std::size_t key_field, std::size_t key_width, bool unique,
                            const std::vector<std::uint32_t>& order) {
  std::string out(16 + 4 * order.size(), '\0');
  std::memcpy(out.data(), "FNTX", 4);
  Put16(&out, 4, 1);
  Put16(&out, 6, key_field + 1);
  Put16(&out, 8, key_width);
  out[10] = unique ? 1 : 0;
  Put32(&out, 12, static_cast<std::uint32_t>(order.size()));
  std::size_t at = 16;
  for (std::uint32_t r : order) {
    Put32(&out, at, r);
    at += 4;
  }
  return out;
}

}  // namespace folio
