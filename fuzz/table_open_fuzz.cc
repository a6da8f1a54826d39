// Fuzzes the table file opener: the input is FOLIO.DBF in an in-memory tree.
// Checked for every input:
// - a file that is not taken for a table raises the alert once, with code 1001
//   (Open error) for FOLIO.DBF, and Quit ends the open;
// - a table that opens has the record count of its header and the fields of
//   its descriptors (in order, each read exactly its declared width, at every
//   record and at the end position), and a walk visits every record once;
// - opening, walking and closing leave the file as it was;
// - after one field value is written back unchanged, closing rewrites the
//   file, and it opens again with the same count, widths and values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/alert.h"
#include "core/table_file.h"
#include "core/work_table.h"
#include "dos/dos.h"
#include "dos/memory_fs.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "table_open_fuzz: %s\n", what);
  std::abort();
}

class CountingAlert : public folio::ErrorAlert {
 public:
  folio::AlertChoice Ask(const folio::AlertInfo& info) override {
    ++asked;
    last = info;
    return folio::AlertChoice::kQuit;
  }
  int asked = 0;
  folio::AlertInfo last;
};

unsigned Byte(std::string_view s, std::size_t at) { return static_cast<unsigned char>(s[at]); }

// The field widths the descriptors declare (low byte at 16, high byte at 17),
// up to the 0x0D that ends them; only read for a file that opened.
std::vector<std::size_t> DeclaredWidths(std::string_view file) {
  std::vector<std::size_t> widths;
  for (std::size_t at = folio::kTablePrefixSize; at < file.size() && Byte(file, at) != 0x0D;
       at += folio::kFieldDescriptorSize) {
    Check(at + folio::kFieldDescriptorSize <= file.size(), "a descriptor cut short was accepted");
    widths.push_back(Byte(file, at + 16) | Byte(file, at + 17) << 8);
  }
  return widths;
}

// Every record's field values from the top, each checked against its width.
std::vector<std::string> Walk(folio::WorkTables& tables, const std::vector<std::size_t>& widths) {
  std::vector<std::string> values;
  std::size_t expected_recno = 1;
  for (tables.GoTop(); !tables.Eof(); tables.Skip()) {
    Check(tables.RecNo() == expected_recno++, "the walk skipped or repeated a record");
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string_view v = tables.ReadField(i);
      Check(v.size() == widths[i], "a field value not its declared width");
      values.emplace_back(v);
    }
    Check(tables.ReadField(widths.size()).empty(), "a field behind the declared ones");
  }
  Check(expected_recno == tables.RecCount() + 1 && tables.RecNo() == expected_recno, "the walk missed records");
  for (std::size_t i = 0; i < widths.size(); ++i)
    Check(tables.ReadField(i) == std::string(widths[i], ' '), "a field at the end position not all blanks");
  tables.Skip();
  Check(tables.Eof() && tables.RecNo() == tables.RecCount() + 1, "skip at the end position moved");
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  folio::MemoryHostFs fs;
  fs.AddFile("/WORK/FOLIO.DBF", file);
  Check(fs.ChDir("/WORK") == 0, "no current directory");
  folio::DriveMap drives{};
  drives[2] = "/";
  folio::Dos dos(fs, drives);
  CountingAlert alert;
  folio::WorkTables tables(dos, alert);

  try {
    tables.OpenTable("FOLIO");
  } catch (const folio::RunAborted& aborted) {
    Check(aborted.exit_code == 1, "Quit did not give exit code 1");
    Check(alert.asked == 1, "the alert was not raised once");
    Check(alert.last.code == 1001 && alert.last.description == "Open error" && alert.last.file == "FOLIO.DBF",
          "not the open error of FOLIO.DBF");
    Check(fs.Contents("/WORK/FOLIO.DBF") == file, "a refused file was changed");
    return 0;
  }
  Check(alert.asked == 0, "the alert was raised for a table that opened");

  const std::vector<std::size_t> widths = DeclaredWidths(file);
  const std::uint32_t count = Byte(file, 4) | Byte(file, 5) << 8 | Byte(file, 6) << 16 | Byte(file, 7) << 24;
  Check(!widths.empty(), "a table without fields");
  Check(tables.RecCount() == count, "record count differs from the header");
  const std::vector<std::string> values = Walk(tables, widths);
  tables.CloseAll();
  Check(fs.Contents("/WORK/FOLIO.DBF") == file, "opening and walking changed the file");

  tables.OpenTable("FOLIO");
  if (count > 0) {
    tables.GoTop();
    tables.WriteField(0, std::string(tables.ReadField(0)));
  } else {
    tables.Empty();  // marks the empty table as changed
  }
  tables.CloseAll();
  const std::string rewritten = fs.Contents("/WORK/FOLIO.DBF").value_or("");
  std::size_t record_len = 1;
  for (std::size_t w : widths) record_len += w;
  Check(rewritten.size() == folio::HeaderLength(widths.size()) + count * record_len + 1 && rewritten.back() == 0x1A,
        "the rewritten file is not header, records and end byte");
  try {
    tables.OpenTable("FOLIO");
  } catch (const folio::RunAborted&) {
    Check(false, "the rewritten file was refused");
  }
  Check(tables.RecCount() == count, "record count changed by the rewrite");
  Check(DeclaredWidths(rewritten) == widths, "field widths changed by the rewrite");
  Check(Walk(tables, widths) == values, "field values changed by the rewrite");
  tables.CloseAll();
  return 0;
}
