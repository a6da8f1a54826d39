// Fuzzes the line import: byte 0 of the input is the most a read of the text
// file gives at once (0: no limit), the rest is the text file TEXT.TXT,
// imported into the line table GLOBAL.DBF of an in-memory tree. A read may
// give fewer bytes than asked for, so lines, CR LF pairs and skipped rests
// of lines may be cut anywhere by the reads. Checked for every input:
// - every record's ROW is exactly 240 bytes and holds no CR, LF, 0x1A or 0x00;
// - there are at most as many records as line ends (LF, and CR not followed
//   by LF) plus one;
// - the records are those of the import rules applied a byte at a time;
// - after closing and opening the table the records are the same, and the
//   file is the header, the records and the end byte; emptying the table and
//   importing again, this time from a mapping of the file, gives the same
//   records once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/alert.h"
#include "core/table_file.h"
#include "core/work_table.h"
#include "dos/dos.h"
#include "dos/memory_fs.h"

namespace {

constexpr std::size_t kWidth = 240;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "import_fuzz: %s\n", what);
  std::abort();
}

// The run must not ask: the fake file system has every file in place.
class NoAlert : public folio::ErrorAlert {
 public:
  folio::AlertChoice Ask(const folio::AlertInfo&) override {
    Check(false, "the alert was raised");
    return folio::AlertChoice::kQuit;
  }
};

// The import rules, one byte at a time: the text of a line ends at CR, LF,
// 0x1A (also the end of the data) or when 240 bytes are stored; 0x00 is
// dropped; after the line's end the rest of the line up to and including the
// next LF is passed over, stopping before 0x1A.
std::vector<std::string> ImportByRule(std::string_view bytes) {
  std::vector<std::string> rows;
  std::size_t i = 0;
  for (;;) {
    std::string row;
    bool data_ended = false;
    bool line_ended_by_lf = false;
    for (;;) {
      if (i == bytes.size()) {
        data_ended = true;
        break;
      }
      const char c = bytes[i++];
      if (c == '\n') {
        line_ended_by_lf = true;
        break;
      }
      if (c == '\r') break;
      if (c == 0x1A) {
        data_ended = true;
        break;
      }
      if (c == 0) continue;
      row += c;
      if (row.size() == kWidth) break;
    }
    if (data_ended && row.empty()) return rows;
    row.resize(kWidth, ' ');
    rows.push_back(row);
    if (data_ended) return rows;
    if (!line_ended_by_lf) {
      while (i < bytes.size() && bytes[i] != 0x1A && bytes[i] != '\n') ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
  }
}

// The bytes of a mapped file, here simply copied into memory.
class HeapMapping : public folio::MappedFile {
 public:
  explicit HeapMapping(std::string bytes) : bytes_(std::move(bytes)) {}
  char* data() override { return bytes_.data(); }
  std::size_t size() const override { return bytes_.size(); }
  bool damaged() const override { return false; }

 private:
  std::string bytes_;
};

// A file that gives at most `most` bytes per read.
class ShortReadFile : public folio::ForwardingFile {
 public:
  ShortReadFile(std::unique_ptr<folio::HostFile> inner, std::size_t most)
      : ForwardingFile(std::move(inner)), most_(most) {}
  std::int64_t Read(void* buf, std::size_t n) override { return inner().Read(buf, n < most_ ? n : most_); }
  std::unique_ptr<folio::MappedFile> MapPrivate(std::size_t n) override {
    std::string bytes(n, '\0');
    for (std::size_t at = 0; at < n;) {
      const std::int64_t got = inner().Read(bytes.data() + at, n - at);
      Check(got > 0, "the file is shorter than its size");
      at += static_cast<std::size_t>(got);
    }
    return std::make_unique<HeapMapping>(std::move(bytes));
  }

 private:
  std::size_t most_;
};

// The in-memory tree, with short reads from every file it opens.
class ShortReadFs : public folio::MemoryHostFs {
 public:
  explicit ShortReadFs(std::size_t most) : most_(most) {}
  int Open(const std::string& path, folio::OpenMode mode, std::unique_ptr<folio::HostFile>* file) override {
    const int err = MemoryHostFs::Open(path, mode, file);
    if (err == 0 && most_ != 0) *file = std::make_unique<ShortReadFile>(std::move(*file), most_);
    return err;
  }

 private:
  std::size_t most_;
};

std::vector<std::string> Rows(folio::WorkTables& tables) {
  std::vector<std::string> rows;
  Check(tables.RecCount() <= 1u << 20, "more records than bytes");
  for (tables.GoTop(); !tables.Eof(); tables.Skip()) {
    const std::string_view row = tables.ReadField(0);
    Check(row.size() == kWidth, "ROW not 240 bytes");
    rows.emplace_back(row);
  }
  Check(rows.size() == tables.RecCount(), "walk and record count differ");
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ShortReadFs fs(data[0]);
  fs.AddFile("/WORK/TEXT.TXT", text);
  Check(fs.ChDir("/WORK") == 0, "no current directory");
  folio::DriveMap drives{};
  drives[2] = "/";
  folio::Dos dos(fs, drives);
  NoAlert alert;
  folio::WorkTables tables(dos, alert);

  tables.CreateTable("GLOBAL", folio::GlobalFields());
  tables.OpenTable("GLOBAL");
  tables.ImportLines("TEXT");
  const std::vector<std::string> rows = Rows(tables);

  std::size_t line_ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line_ends;
  Check(rows.size() <= line_ends + 1, "more records than line ends plus one");
  for (const std::string& row : rows) {
    for (char c : row) Check(c != '\r' && c != '\n' && c != 0x1A && c != 0, "a record holds CR, LF, 0x1A or 0x00");
  }
  Check(rows == ImportByRule(text), "records differ from the import rules");

  tables.CloseAll();
  std::string expected = folio::EncodeTableHeader(folio::GlobalFields(), static_cast<std::uint32_t>(rows.size()),
                                                  folio::Today());
  for (const std::string& row : rows) expected += ' ' + row;
  expected += '\x1A';
  std::string file = fs.Contents("/WORK/GLOBAL.DBF").value_or("");
  if (file.size() >= 4) file.replace(1, 3, expected, 1, 3);  // the date may have turned since
  Check(file == expected, "table file is not header, records and end byte");

  tables.OpenTable("GLOBAL");
  Check(Rows(tables) == rows, "records changed by closing and opening");
  tables.Empty();
  tables.MapImportsFrom(1);
  tables.ImportLines("TEXT");
  Check(Rows(tables) == rows, "a second import, mapped, gives other records");
  tables.CloseAll();
  tables.OpenTable("GLOBAL");
  Check(Rows(tables) == rows, "records of the second import changed by closing and opening");
  tables.CloseAll();
  return 0;
}
