/*
 * Checks the work tables against the exact bytes of the dBASE files they write and against the
 * records a reader sees through the public calls. A fixture binds a `WorkTables` to an in-memory
 * host file system whose current directory is /work, and helpers build the expected header and
 * record bytes field by field. Failures are provoked through missing files, read-only paths, a
 * second `WorkTables` on the same files, and a faulty file system; a `RecordingAlert` answers each
 * alert from a scripted list. The tests at the end use the real file system: locks, reopening
 * after outside changes, a dbfread cross-check, and the mapped import compared byte for byte with
 * the read import.
 */
#include "core/work_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"
#include "dos/memory_fs.h"
#include "dos/temp_dir.h"

namespace folio {
namespace {

// Column indexes of the two layouts: FOLIO holds N_FUNCTION, N_RETURN and N_FILE in that order,
// and GLOBAL's only field ROW is index 0, which `kFunction` shares.
constexpr std::size_t kFunction = 0, kReturn = 1, kFile = 2, kRow = 0;

// Answers the alert from a list of choices (Quit when it runs out) and keeps
// every alert shown; `on_ask` may change the world before the answer.
class RecordingAlert : public ErrorAlert {
 public:
  // Records the alert before `on_ask` runs, so a hook can count the alerts already shown and
  // change the file system before the answer is taken.
  AlertChoice Ask(const AlertInfo& info) override {
    shown.push_back(info);
    if (on_ask) on_ask();
    // An exhausted list answers Quit, so a test that scripts too few answers ends with
    // `RunAborted` rather than retrying forever.
    if (answers.empty()) return AlertChoice::kQuit;
    AlertChoice c = answers.front();
    answers.pop_front();
    return c;
  }
  std::deque<AlertChoice> answers;
  std::vector<AlertInfo> shown;
  std::function<void()> on_ask;
};

// The one entry, number 2, sends drive C of the "C:"-prefixed paths in the real-file tests to the
// host root, so "C:/tmp/x" reaches /tmp/x.
DriveMap DriveC() {
  DriveMap d;
  d[2] = "/";
  return d;
}

// Cuts to `w` and then blank-fills to `w`, giving exactly the bytes of a character field:
// Pad("abc", 5) is "abc  ", and a 401-byte value keeps its first 400.
std::string Pad(std::string_view s, std::size_t w) {
  std::string out(s.substr(0, w));
  out.resize(w, ' ');
  return out;
}

// The header bytes of today's date.
std::string TodayBytes() {
  // Header bytes 1 to 3 are the write date: `tm_year` counts from 1900, so `% 100` gives the
  // two-digit year, and `tm_mon` is 0-based, hence the + 1.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {static_cast<char>(tm.tm_year % 100), static_cast<char>(tm.tm_mon + 1), static_cast<char>(tm.tm_mday)};
}

// One 32-byte field descriptor: the name zero-padded from byte 0, type 'C' at byte 11, and the
// width as two bytes at 16 and 17, low byte first, so 0x90, 0x01 is 0x0190 = 400.
std::string Descriptor(std::string_view name, unsigned char lo, unsigned char hi) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = 'C';
  d[16] = static_cast<char>(lo);
  d[17] = static_cast<char>(hi);
  return d;
}

// Little-endian 32-bit value, the form the record count takes in header bytes 4 to 7: Le32(3) is
// 03 00 00 00.
std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>(v >> 24)};
}

// Version byte 3, date, count, then header length 0x0082 = 130 and record length 0x03E9 = 1001,
// both low byte first. The 130 is 32 fixed bytes + 3 × 32 descriptors + 0x0D + 0x00; the 1001 is
// the deletion mark plus 400 + 400 + 200.
std::string FolioHeader(std::uint32_t count) {
  return std::string("\x03", 1) + TodayBytes() + Le32(count) + std::string("\x82\x00\xE9\x03", 4) +
         std::string(20, '\0') + Descriptor("N_FUNCTION", 0x90, 0x01) + Descriptor("N_RETURN", 0x90, 0x01) +
         Descriptor("N_FILE", 0xC8, 0x00) + std::string("\x0D\x00", 2);
}

// The same layout with one descriptor: 32 + 32 + 2 = 66 header bytes (0x0042) and records of 1 +
// 240 = 241 bytes (0x00F1).
std::string GlobalHeader(std::uint32_t count) {
  return std::string("\x03", 1) + TodayBytes() + Le32(count) + std::string("\x42\x00\xF1\x00", 4) +
         std::string(20, '\0') + Descriptor("ROW", 0xF0, 0x00) + std::string("\x0D\x00", 2);
}

class WorkTableTest : public ::testing::Test {
 protected:
  // Members are built in declaration order (fs, dos, alert, tables), which the initializer list
  // relies on. The `ChDir` makes the bare table and text names of the tests land in /work.
  WorkTableTest() : dos(fs, DriveC()), tables(dos, alert) {
    fs.AddDir("/work");
    fs.ChDir("/work");
  }

  // An absent file yields "<missing>", so it fails any comparison, including one with an emptied
  // file's "".
  std::string File(const std::string& name) { return fs.Contents("/work/" + name).value_or("<missing>"); }

  void OpenGlobal() {
    // `CreateTable` leaves the table closed, so opening it is what selects it; opened after FOLIO
    // it takes work area 2.
    tables.CreateTable("GLOBAL", GlobalFields());
    tables.OpenTable("GLOBAL");
  }
  void OpenFolio() {
    tables.CreateTable("FOLIO", FolioFields());
    tables.OpenTable("FOLIO");
  }
  // Appends function records with these N_FILE values.
  void AddFiles(const std::vector<std::string>& files) {
    for (const std::string& f : files) {
      // `AppendBlank` makes the new record current, so each `WriteField` fills the record just
      // appended.
      tables.AppendBlank();
      tables.WriteField(kFile, f);
    }
  }
  // Imports bytes as TEXT.TXT into the line table and gives its records, trimmed of trailing blanks.
  std::vector<std::string> Import(std::string_view bytes) {
    // `AddFile` replaces an earlier TEXT.TXT, and `Empty` drops the records of the previous case,
    // so each call sees only its own bytes.
    fs.AddFile("/work/TEXT.TXT", bytes);
    tables.Empty();
    tables.ImportLines("TEXT");
    return Rows();
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (tables.GoTop(); !tables.Eof(); tables.Skip()) {
      // Every value must come back exactly 240 long, imported records included; it is copied into
      // `rows` before the next read, because a padded view lasts only until the field is read
      // again.
      std::string_view v = tables.ReadField(kRow);
      EXPECT_EQ(v.size(), 240u);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      rows.emplace_back(v);
    }
    return rows;
  }
  // N_FILE of each record visited from the top, with its record number.
  std::vector<std::pair<std::string, std::size_t>> Walk() {
    std::vector<std::pair<std::string, std::size_t>> seen;
    // Record numbers show which records a filter or index visits and in what order, and the
    // trimmed names keep the expected lists short.
    for (tables.GoTop(); !tables.Eof(); tables.Skip()) seen.emplace_back(ALLTRIM(tables.ReadField(kFile)), tables.RecNo());
    return seen;
  }

  MemoryHostFs fs;
  Dos dos;
  RecordingAlert alert;
  WorkTables tables;
};

TEST_F(WorkTableTest, CreateWritesTheEmptyTableFiles) {
  // A 5000-byte junk file shows that creating replaces an existing table instead of appending to
  // it.
  fs.AddFile("/work/FOLIO.DBF", std::string(5000, 'x'));  // replaced
  tables.CreateTable("FOLIO", FolioFields());
  tables.CreateTable("GLOBAL", GlobalFields());
  const std::string folio = File("FOLIO.DBF");
  // 130 header bytes plus the 0x1A end byte; an empty table has no record bytes.
  ASSERT_EQ(folio.size(), 131u);
  EXPECT_EQ(folio, FolioHeader(0) + "\x1A");
  EXPECT_EQ(File("GLOBAL.DBF"), GlobalHeader(0) + "\x1A");
  EXPECT_EQ(GlobalHeader(0).size(), 66u);
  EXPECT_TRUE(alert.shown.empty());
  // Host paths are kept in creation order for deletion when a run ends early.
  EXPECT_EQ(tables.created_files(), (std::vector<std::string>{"/work/FOLIO.DBF", "/work/GLOBAL.DBF"}));
}

TEST_F(WorkTableTest, CloseRewritesTheFileExactly) {
  OpenFolio();
  AddFiles({"A.PRG", "B.PRG", "C.PRG"});
  // `AddFiles` leaves record 3 current, so this value lands in C.PRG's record.
  tables.WriteField(kFunction, "FUNCTION C()");
  // `DeleteWhere` visits every record whatever the position; here only record 2 matches, and its
  // mark becomes '*' in the file.
  tables.Goto(2);
  tables.DeleteWhere([](const RecordView& r) { return r.Field(kFile).starts_with("B"); });
  tables.CloseAll();
  // One record as stored: deletion mark, then the three fields padded to 400, 400 and 200.
  auto rec = [](char mark, std::string_view fn, std::string_view file) {
    return std::string(1, mark) + Pad(fn, 400) + Pad("", 400) + Pad(file, 200);
  };
  EXPECT_EQ(File("FOLIO.DBF"), FolioHeader(3) + rec(' ', "", "A.PRG") + rec('*', "", "B.PRG") +
                                   rec(' ', "FUNCTION C()", "C.PRG") + "\x1A");

  // Reopened, packed and closed: the file shrinks to the records kept.
  tables.OpenTable("FOLIO");
  EXPECT_EQ(tables.RecCount(), 3u);
  tables.Goto(2);
  EXPECT_TRUE(tables.Deleted());
  // `Pack` removes the marked record and leaves the position on record 1; `Flush` then rewrites
  // the file with a count of 2.
  tables.Pack();
  EXPECT_EQ(tables.RecNo(), 1u);
  tables.Flush();
  EXPECT_EQ(File("FOLIO.DBF"), FolioHeader(2) + rec(' ', "", "A.PRG") + rec(' ', "FUNCTION C()", "C.PRG") + "\x1A");
}

TEST_F(WorkTableTest, WorkAreasAliasesAndPositions) {
  OpenFolio();
  AddFiles({"A.PRG", "B.PRG"});
  tables.Goto(1);
  // An empty table is at its end position, whose record number is count + 1 = 1.
  OpenGlobal();  // area 2, selected; empty, so at its end
  EXPECT_TRUE(tables.Eof());
  EXPECT_EQ(tables.RecNo(), 1u);
  // Aliases match case-insensitively, and FOLIO is still on record 1, where `Goto(1)` left it.
  tables.Select("folio");
  EXPECT_EQ(tables.RecNo(), 1u);  // selecting moves no record
  EXPECT_EQ(tables.ReadField(kFile), Pad("A.PRG", 200));
  tables.CloseAll();
  // Both closed; the next open takes area 1 again, at its first record.
  tables.OpenTable("GLOBAL");
  tables.OpenTable("FOLIO");
  tables.Select("GLOBAL");
  EXPECT_EQ(tables.RecCount(), 0u);
  tables.Select("FOLIO");
  EXPECT_EQ(tables.RecNo(), 1u);
  EXPECT_EQ(tables.RecCount(), 2u);
}

TEST_F(WorkTableTest, FieldsAreCutAndPadded) {
  OpenFolio();
  EXPECT_EQ(tables.FieldIndex("N_RETURN"), kReturn);
  EXPECT_EQ(tables.ReadField(kFunction), std::string(400, ' '));  // end position
  // At the end position there is no record, so the write is dropped: the later `RecCount` of 1
  // shows it neither appended nor stored anything.
  tables.WriteField(kFunction, "lost");                             // nothing to write at the end
  tables.AppendBlank();
  EXPECT_EQ(tables.RecNo(), 1u);
  EXPECT_EQ(tables.ReadField(kFunction), std::string(400, ' '));
  // 401 bytes are cut to the 400-byte width; a 3-byte value is blank-padded to 400, and the
  // neighbouring N_RETURN stays blank.
  tables.WriteField(kFunction, std::string(400, 'x') + "y");
  EXPECT_EQ(tables.ReadField(kFunction), std::string(400, 'x'));
  tables.WriteField(kFunction, "abc");
  EXPECT_EQ(tables.ReadField(kFunction), "abc" + std::string(397, ' '));
  EXPECT_EQ(tables.ReadField(kReturn), std::string(400, ' '));  // its neighbours untouched
  EXPECT_EQ(tables.RecCount(), 1u);
}

// One line-import case: a label for the failure message, the file bytes, and the expected rows
// trimmed of trailing blanks.
struct ImportCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> rows;
};

TEST_F(WorkTableTest, LineImport) {
  const std::string a240(240, 'a');
  // The rules these cases pin down: CR LF or LF ends a line; a lone CR ends it and drops
  // everything up to the next LF; 0x1A ends the data; NUL bytes are dropped; lines are cut at 240;
  // a last line without an ending still counts; other control bytes are kept.
  const std::vector<ImportCase> cases = {
      {"empty file", "", {}},
      {"0x1A first", "\x1A" "abc\r\n", {}},
      {"CR LF CR LF", "abc\r\n\r\n", {"abc", ""}},
      {"three line ends", "abc\r\n\r\n\r\n", {"abc", "", ""}},
      {"lone CR loses the rest of the line", "abc\rdef\nghi\n", {"abc", "ghi"}},
      {"lone LF", "one\ntwo\n", {"one", "two"}},
      {"a single line end", "\n", {""}},
      {"240 characters", a240 + "\r\nb\r\n", {a240, "b"}},
      {"241 characters", a240 + "z\r\nb\r\n", {a240, "b"}},
      {"240 then 0x1A", a240 + "\x1A" "b", {a240}},
      {"tab kept", "a\tb\r\n", {"a\tb"}},
      {"NUL dropped", std::string("a\0b\r\n", 5), {"ab"}},
      {"only NULs at the end", std::string("x\n\0\0", 4), {"x"}},
      {"last line without line end", "abc\r\nlast", {"abc", "last"}},
      {"CR at the very end", "abc\r", {"abc"}},
      {"0x1A ends the data", "abc\x1A" "def\r\n", {"abc"}},
      {"0x1A while skipping", "abc\rdef\x1Aghi\n", {"abc"}},
      {"other control bytes kept", "\x01\x7F\xFF\n", {"\x01\x7F\xFF"}},
  };
  OpenGlobal();
  // `Import` empties the table first, so each case's rows are exactly that file's records.
  for (const ImportCase& c : cases) EXPECT_EQ(Import(c.bytes), c.rows) << c.what;
  // Records go behind the existing ones, unmarked.
  Import("abc\n");
  fs.AddFile("/work/MORE.TXT", "x\n");
  tables.ImportLines("MORE");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"abc", "x"}));
  tables.Goto(2);
  EXPECT_FALSE(tables.Deleted());
}

TEST_F(WorkTableTest, LineImportAcrossReadBlocks) {
  // A CR as the last byte of the first 1 MiB block and its LF as the first
  // byte of the next; then a line longer than a block.
  const std::size_t block = 1 << 20;
  std::string bytes;
  // (block − 4) / 2 pairs of "x\n" fill block − 4 bytes, and "\nab\r" makes exactly 1 MiB, so the
  // CR is the block's last byte.
  for (std::size_t i = 0; i < (block - 4) / 2; ++i) bytes += "x\n";
  bytes += "\nab\r";
  ASSERT_EQ(bytes.size(), block);
  // The "\n" opening the next block completes "ab\r"'s CR LF, and the y line, 7 bytes longer than
  // a block, spans a whole read block before being cut to 240.
  bytes += "\ncd\n" + std::string(block + 7, 'y') + "\r\nlast";
  OpenGlobal();
  const std::vector<std::string> rows = Import(bytes);
  // The x lines, then "" (from the "\n" before "ab"), "ab", "cd", 240 y's and "last": 5 more rows.
  ASSERT_EQ(rows.size(), (block - 4) / 2 + 5);
  EXPECT_EQ(std::vector<std::string>(rows.end() - 5, rows.end()),
            (std::vector<std::string>{"", "ab", "cd", std::string(240, 'y'), "last"}));
}

TEST_F(WorkTableTest, LineEndsAtEveryPlaceOfALine) {
  // A line of every length up to past the record width, ended by CR LF and
  // followed by each kind of stop byte, so that each byte stands at every
  // place of the blocks the text is looked at in.
  const std::vector<std::pair<std::string, std::vector<std::string>>> tails = {
      {"next\n", {"next"}},
      {std::string("n\0ext\r\n", 7), {"next"}},
      {"ne\rlost\nxt\n", {"ne", "xt"}},
      {"\x1A" "gone\n", {}},
      {"", {}},
  };
  OpenGlobal();
  // n runs past 240, so lines both shorter and longer than the record width meet each tail; the
  // first row is min(n, 240) x's.
  for (std::size_t n = 0; n < 260; ++n) {
    for (const auto& [tail, rows] : tails) {
      std::vector<std::string> expected = {std::string(std::min<std::size_t>(n, 240), 'x')};
      expected.insert(expected.end(), rows.begin(), rows.end());
      ASSERT_EQ(Import(std::string(n, 'x') + "\r\n" + tail), expected) << n << " then " << tail;
    }
  }
}

TEST_F(WorkTableTest, ImportNamesGetTxtInTheirLastComponent) {
  fs.AddFile("/work/SRC.D/NOTES.TXT", "n\n");
  fs.AddFile("/work/SRC.D/A.PRG", "p\n");
  OpenGlobal();
  // ".TXT" is added because the last component NOTES has no extension; the dot in the directory
  // SRC.D does not count.
  tables.ImportLines("SRC.D/NOTES");
  // "a.prg" keeps its own extension, and the backslash separates components just as the slash
  // does.
  tables.ImportLines("src.d\\a.prg");  // names resolve case-insensitively
  EXPECT_EQ(Rows(), (std::vector<std::string>{"n", "p"}));
}

TEST_F(WorkTableTest, NavigationAtTheEndAndWithAFilter) {
  OpenFolio();
  tables.GoTop();
  EXPECT_TRUE(tables.Eof());
  EXPECT_EQ(tables.RecNo(), 1u);
  AddFiles({"A.PRG", "A.PRGX", "B.PRG"});
  tables.Goto(3);
  tables.Skip();
  EXPECT_TRUE(tables.Eof());
  // Skipping from the last record reaches the end position, count + 1 = 4; skipping again stays
  // there, and fields read as blanks.
  EXPECT_EQ(tables.RecNo(), 4u);
  tables.Skip();
  EXPECT_EQ(tables.RecNo(), 4u);
  EXPECT_EQ(tables.ReadField(kFile), std::string(200, ' '));

  // As the expected walks show, a record passes when its padded N_FILE begins with the name:
  // "A.PRG" accepts "A.PRGX", but "A.PRGX" rejects "A.PRG", whose seventh byte is a blank.
  auto filter = [&](std::string name) {
    tables.SetFilter([name](const RecordView& r) { return Equal(r.Field(kFile), name); });
  };
  filter("A.PRG");
  EXPECT_EQ(Walk(), (std::vector<std::pair<std::string, std::size_t>>{{"A.PRG", 1}, {"A.PRGX", 2}}));
  filter("A.PRGX");
  EXPECT_EQ(Walk(), (std::vector<std::pair<std::string, std::size_t>>{{"A.PRGX", 2}}));
  EXPECT_EQ(tables.RecCount(), 3u);
  filter("C.PRG");
  // No record passes, so `GoTop` lands on the end position, number 4; `RecCount` ignores the
  // filter.
  tables.GoTop();
  EXPECT_TRUE(tables.Eof());
  EXPECT_EQ(tables.RecNo(), 4u);
  EXPECT_EQ(tables.RecCount(), 3u);
  tables.SetFilter(nullptr);
  EXPECT_EQ(Walk().size(), 3u);
}

TEST_F(WorkTableTest, UniqueKeyList) {
  OpenFolio();
  AddFiles({"B.PRG", "A.PRG", "B.PRG"});
  // A 10000-byte junk index shows that `MakeIndex` replaces the file.
  fs.AddFile("/work/FOLIO.NTX", std::string(10000, 'o'));  // replaced
  tables.unique = true;
  tables.GoTop();
  // With unique on, only the first record of each key enters: B.PRG keeps record 1 and drops
  // record 3. The current record becomes the first entry, record 2 (A.PRG), whatever `GoTop` chose
  // before.
  tables.MakeIndex("FOLIO", kFile);
  EXPECT_EQ(tables.RecNo(), 2u);
  EXPECT_EQ(Walk(), (std::vector<std::pair<std::string, std::size_t>>{{"A.PRG", 2}, {"B.PRG", 1}}));
  const std::string ntx = File("FOLIO.NTX");
  EXPECT_LT(ntx.size(), 100u);
  EXPECT_NE(ntx, std::string(10000, 'o'));
  EXPECT_EQ(tables.created_files().back(), "/work/FOLIO.NTX");

  // Released: record-number order again, the current record stays.
  tables.GoTop();
  tables.Skip();
  tables.ReleaseIndex();
  EXPECT_EQ(tables.RecNo(), 1u);
  tables.Skip();
  EXPECT_EQ(tables.RecNo(), 2u);
  EXPECT_EQ(Walk().size(), 3u);
  EXPECT_EQ(File("FOLIO.NTX"), ntx);  // the index file stays
}

TEST_F(WorkTableTest, UniqueKeysSortByUnsignedBytes) {
  OpenFolio();
  // Keys order by unsigned bytes: '.' (0x2E) < '1' (0x31), so A.PRG precedes A1.PRG, and 'Z' < '_'
  // < 'a' < 0x80. The 0x80 key sorts last, which only unsigned comparison gives.
  AddFiles({"_A.PRG", "a.prg", "A1.PRG", "\x80X.PRG", "Z.PRG", "1.PRG", "A.PRG", "Z.PRG", "A.PRG"});
  tables.unique = true;
  tables.MakeIndex("FOLIO", kFile);
  EXPECT_EQ(Walk(), (std::vector<std::pair<std::string, std::size_t>>{{"1.PRG", 6},
                                                                       {"A.PRG", 7},
                                                                       {"A1.PRG", 3},
                                                                       {"Z.PRG", 5},
                                                                       {"_A.PRG", 1},
                                                                       {"a.prg", 2},
                                                                       {"\x80X.PRG", 4}}));
  // Without the unique setting every record takes part, equal keys in record order.
  tables.unique = false;
  // Rebuilding with unique off brings back records 8 and 9, each behind the earlier record of the
  // same key (7 before 9, 5 before 8).
  tables.MakeIndex("FOLIO", kFile);
  std::vector<std::size_t> order;
  for (const auto& [file, n] : Walk()) order.push_back(n);
  EXPECT_EQ(order, (std::vector<std::size_t>{6, 7, 9, 3, 5, 8, 1, 2, 4}));
  // A filter applies to the index order too.
  tables.SetFilter([](const RecordView& r) { return r.Field(kFile)[0] == 'Z'; });
  EXPECT_EQ(Walk(), (std::vector<std::pair<std::string, std::size_t>>{{"Z.PRG", 5}, {"Z.PRG", 8}}));
}

TEST_F(WorkTableTest, DeleteWhereAndPack) {
  OpenGlobal();
  // Records: 1 "#define X", 2 "FUNCTION A()", 3 "x := FUNCT", 4 "#x := FUNCT", 5 "RETURN 1";
  // record 4 matches both conditions.
  Import("#define X\r\nFUNCTION A()\r\nx := FUNCT\r\n#x := FUNCT\r\nRETURN 1\r\n");
  auto has = [](std::string_view s) {
    return [s](const RecordView& r) { return r.Field(kRow).find(s) != std::string_view::npos; };
  };
  tables.DeleteWhere(has("#"));
  tables.DeleteWhere(has(":="));  // a mark set stays set
  // `DeleteWhere` leaves the position at the end.
  EXPECT_TRUE(tables.Eof());
  tables.Goto(4);
  EXPECT_TRUE(tables.Deleted());
  // Three of five records are marked, so 2 remain, and the position returns to record 1.
  tables.Pack();
  EXPECT_EQ(tables.RecCount(), 2u);
  EXPECT_EQ(tables.RecNo(), 1u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"FUNCTION A()", "RETURN 1"}));
  tables.Goto(2);
  EXPECT_FALSE(tables.Deleted());
  tables.Empty();
  EXPECT_EQ(tables.RecCount(), 0u);
  EXPECT_TRUE(tables.Eof());
}

TEST_F(WorkTableTest, GroupByFile) {
  OpenFolio();
  // Full values compare: "A.PRG" padded has a blank (0x20) where "A.PRGX" has 'X', so it groups
  // first, and '1' sorts before 'A'.
  AddFiles({"B.PRG", "A.PRG", "B.PRG", "A.PRGX", "1.PRG"});
  const std::vector<WorkTables::Group> groups = tables.GroupBy(kFile);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].key, "1.PRG");
  EXPECT_EQ(groups[1].key, "A.PRG");
  EXPECT_EQ(groups[2].key, "A.PRGX");
  EXPECT_EQ(groups[3].key, "B.PRG");
  // Equal keys gather into one group, record numbers ascending: B.PRG holds records 1 and 3.
  EXPECT_EQ(groups[3].records, (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(groups[1].records, (std::vector<std::size_t>{2}));
}

// --- imported records next to written ones ---

// The file bytes of a line table holding these rows with these marks.
std::string GlobalFile(const std::vector<std::pair<char, std::string>>& rows) {
  // Header with the row count, each row as mark plus 240 padded bytes, and the end byte: the whole
  // file `Flush` writes for a line table.
  std::string out = GlobalHeader(static_cast<std::uint32_t>(rows.size()));
  for (const auto& [mark, row] : rows) out += mark + Pad(row, 240);
  return out + "\x1A";
}

TEST_F(WorkTableTest, ImportedRecordsTakeWritesAndAppends) {
  OpenGlobal();
  const std::string x240(240, 'x');
  // Three records, the third cut from 250 to 240 x's; "two   " keeps its trailing blanks, which
  // `FieldTrimmed` removes before the comparison.
  Import("one\r\ntwo   \r\n" + std::string(250, 'x') + "\n");
  tables.DeleteWhere([](const RecordView& r) { return r.FieldTrimmed(kRow) == "two"; });
  tables.Goto(1);
  // Writing into an imported record, appending a written one, then importing again must give the
  // same record order and bytes as if all had been written.
  tables.WriteField(kRow, "ONE");
  tables.AppendBlank();
  EXPECT_EQ(tables.RecNo(), 4u);
  tables.WriteField(kRow, "four");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ONE", "two", x240, "four"}));
  tables.Goto(2);
  EXPECT_TRUE(tables.Deleted());
  // Lines imported now go behind the written records.
  fs.AddFile("/work/MORE.TXT", "five\n");
  // The imported "five" goes behind the appended "four", making record 5.
  tables.ImportLines("MORE");
  tables.Flush();
  EXPECT_EQ(File("GLOBAL.DBF"),
            GlobalFile({{' ', "ONE"}, {'*', "two"}, {' ', x240}, {' ', "four"}, {' ', "five"}}));
  // And a record written after that import.
  tables.Goto(5);
  // Record 5 came from the import, so this is a write into an imported record after a written one.
  tables.WriteField(kRow, "FIVE");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ONE", "two", x240, "four", "FIVE"}));
}

TEST_F(WorkTableTest, ImportedTableWritesTheSameFileAsWrittenRecords) {
  // Rows with a tab, trailing blanks, a full-width line, leading blanks, bytes above 0x7F and an
  // empty line, so both ways of storing records meet each kind of value.
  const std::vector<std::string> rows = {"FUNCTION A()", "", "\tx := 1   ", std::string(240, 'w'),
                                         "  lead", "\x80\xFF bytes", "#define X"};
  std::string text;
  for (const std::string& r : rows) text += r + "\r\n";
  OpenGlobal();
  Import(text);
  tables.CreateTable("DENSE", GlobalFields());
  tables.OpenTable("DENSE");
  for (const std::string& r : rows) {
    tables.AppendBlank();
    tables.WriteField(kRow, r);
  }
  // Marks records 2 (empty, its trimmed value is "") and 7 (holds '#') in both tables.
  auto noise = [](const RecordView& r) { return r.Field(kRow).find('#') != std::string_view::npos ||
                                                r.FieldTrimmed(kRow).empty(); };
  tables.DeleteWhere(noise);
  tables.Select("GLOBAL");
  tables.DeleteWhere(noise);
  tables.CloseAll();
  const std::string imported = File("GLOBAL.DBF");
  // The imported table and the one filled by `WriteField` must give identical file bytes.
  EXPECT_EQ(imported, File("DENSE.DBF"));
  EXPECT_EQ(imported, GlobalFile({{' ', rows[0]}, {'*', ""}, {' ', rows[2]}, {' ', rows[3]}, {' ', rows[4]},
                                  {' ', rows[5]}, {'*', rows[6]}}));

  // A table read from its file takes more lines behind its records, marks kept.
  tables.OpenTable("GLOBAL");
  fs.AddFile("/work/MORE.TXT", "more\n");
  tables.ImportLines("MORE");
  tables.Goto(2);
  EXPECT_TRUE(tables.Deleted());
  EXPECT_EQ(tables.RecCount(), 8u);
  tables.Goto(8);
  EXPECT_EQ(tables.ReadField(kRow), Pad("more", 240));
  tables.Pack();
  // `Rows` trims only blanks, so "\tx := 1   " shows as "\tx := 1"; the full value in the file is
  // unchanged.
  EXPECT_EQ(Rows(), (std::vector<std::string>{rows[0], "\tx := 1", rows[3], rows[4], rows[5], "more"}));
  tables.Flush();
  EXPECT_EQ(File("GLOBAL.DBF"), GlobalFile({{' ', rows[0]}, {' ', rows[2]}, {' ', rows[3]}, {' ', rows[4]},
                                            {' ', rows[5]}, {' ', "more"}}));
}

TEST_F(WorkTableTest, PackKeepsFewImportedRecordsAndMoreCanFollow) {
  OpenGlobal();
  std::string text;
  // 100 distinct lines, so the table holds many imported records of which `Pack` keeps only two.
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + " of the source\r\n";
  Import(text);
  tables.DeleteWhere([](const RecordView& r) {
    const std::string_view v = r.FieldTrimmed(kRow);
    return v != "line 3 of the source" && v != "line 97 of the source";
  });
  tables.Pack();
  EXPECT_EQ(tables.RecNo(), 1u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line 3 of the source", "line 97 of the source"}));
  fs.AddFile("/work/MORE.TXT", "more\n");
  tables.ImportLines("MORE");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"line 3 of the source", "line 97 of the source", "more"}));
  // Every record gone, then lines again.
  tables.DeleteWhere([](const RecordView&) { return true; });
  tables.Pack();
  EXPECT_EQ(tables.RecCount(), 0u);
  tables.ImportLines("MORE");
  tables.Flush();
  EXPECT_EQ(File("GLOBAL.DBF"), GlobalFile({{' ', "more"}}));
}

TEST_F(WorkTableTest, TrimmedValues) {
  // Written records: the value without its trailing blanks, an untouched field empty.
  OpenFolio();
  // At the end position the trimmed read is empty.
  EXPECT_EQ(tables.ReadFieldTrimmed(kFunction), "");  // end position
  tables.AppendBlank();
  // Trimming removes only the blanks `WriteField` added or that the value carried, and a 201-byte
  // value comes back cut to 200.
  tables.WriteField(kFunction, "FUNCTION F( a )   ");
  tables.WriteField(kFile, std::string(200, 'f') + "g");
  EXPECT_EQ(tables.ReadFieldTrimmed(kFunction), "FUNCTION F( a )");
  EXPECT_EQ(tables.ReadFieldTrimmed(kReturn), "");
  EXPECT_EQ(tables.ReadFieldTrimmed(kFile), std::string(200, 'f'));
  std::vector<std::string> seen;
  // The same trimmed values are seen through a `RecordView` during `DeleteWhere`; returning false
  // marks nothing.
  tables.DeleteWhere([&](const RecordView& r) {
    seen.emplace_back(r.FieldTrimmed(kFunction));
    seen.emplace_back(r.FieldTrimmed(kReturn));
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"FUNCTION F( a )", ""}));

  // Imported lines: the same, trailing blanks of the line itself included.
  OpenGlobal();
  // "trail \t  " trims to "trail \t": only blanks are removed, not the tab. 245 z's are cut to
  // 240.
  Import("  lead\r\ntrail \t  \r\n\r\n" + std::string(245, 'z') + "\n");
  const std::vector<std::string> expected = {"  lead", "trail \t", "", std::string(240, 'z')};
  std::vector<std::string> trimmed, padded;
  for (tables.GoTop(); !tables.Eof(); tables.Skip()) trimmed.emplace_back(tables.ReadFieldTrimmed(kRow));
  EXPECT_EQ(trimmed, expected);
  EXPECT_EQ(tables.ReadFieldTrimmed(kRow), "");
  trimmed.clear();
  tables.DeleteWhere([&](const RecordView& r) {
    trimmed.emplace_back(r.FieldTrimmed(kRow));
    // `Field` is copied into `padded` straight away, since a padded value is valid only until that
    // field is read again.
    padded.emplace_back(r.Field(kRow));
    // GLOBAL has one field as wide as the record, so the record's data and its only field are the
    // same 240 bytes.
    EXPECT_EQ(r.data(), r.Field(kRow));
    return false;
  });
  EXPECT_EQ(trimmed, expected);
  for (std::size_t i = 0; i < padded.size(); ++i) EXPECT_EQ(padded[i], Pad(expected[i], 240)) << i;
}

TEST_F(WorkTableTest, LinesImportedIntoATableOfSeveralFields) {
  // A line fills the fields one after the other, as in the file.
  OpenFolio();
  const std::string fn(400, 'f'), ret(50, 'r');
  // A line of 450 bytes fills the 400 of N_FUNCTION and then 50 of N_RETURN, as if the line were
  // the record's data.
  fs.AddFile("/work/TEXT.TXT", fn + ret + "\nshort\n");
  tables.ImportLines("TEXT");
  tables.GoTop();
  const std::string_view f = tables.ReadField(kFunction);
  // Under the header's rule a padded value lasts until the same field is read again, so reading
  // N_RETURN leaves `f` intact.
  const std::string_view r = tables.ReadField(kReturn);  // both stay valid
  EXPECT_EQ(f, fn);
  EXPECT_EQ(r, Pad(ret, 400));
  EXPECT_EQ(tables.ReadField(kFile), std::string(200, ' '));
  EXPECT_EQ(tables.ReadFieldTrimmed(kReturn), ret);
  EXPECT_EQ(tables.ReadFieldTrimmed(kFile), "");
  tables.Skip();
  EXPECT_EQ(tables.ReadField(kFunction), Pad("short", 400));
  EXPECT_EQ(tables.ReadField(kReturn), std::string(400, ' '));
  tables.WriteField(kFile, "S.PRG");
  tables.Flush();
  // One file holding both records: a fully imported one and one imported and then written, each
  // mark + 400 + 400 + 200 bytes.
  EXPECT_EQ(File("FOLIO.DBF"), FolioHeader(2) + " " + fn + Pad(ret, 400) + std::string(200, ' ') + " " +
                                   Pad("short", 400) + std::string(400, ' ') + Pad("S.PRG", 200) + "\x1A");
}

TEST_F(WorkTableTest, IndexAndGroupsAlikeForImportedAndWrittenRecords) {
  // Keys compare as full values: a byte below the blank sorts before the
  // value that ends there, and trailing blanks make no other key.
  const std::vector<std::string> rows = {"b", "a\t", "a  ", "a", "a\x01", "", "b"};
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  OpenGlobal();
  Import(text);
  tables.CreateTable("DENSE", GlobalFields());
  tables.OpenTable("DENSE");
  for (const std::string& r : rows) {
    tables.AppendBlank();
    tables.WriteField(kRow, r);
  }
  for (const char* table : {"GLOBAL", "DENSE"}) {
    SCOPED_TRACE(table);
    tables.Select(table);
    auto order = [&] {
      std::vector<std::size_t> seen;
      for (tables.GoTop(); !tables.Eof(); tables.Skip()) seen.push_back(tables.RecNo());
      return seen;
    };
    tables.unique = true;
    tables.MakeIndex(table, kRow);
    // Unique keeps the first record of each key: 6 (blank), 5 ("a\x01"), 2 ("a\t"), 3 ("a" with
    // blanks) and 1 ("b").
    EXPECT_EQ(order(), (std::vector<std::size_t>{6, 5, 2, 3, 1}));
    tables.unique = false;
    tables.MakeIndex(table, kRow);
    // Non-unique adds 4 behind 3 and 7 behind 1, equal keys in record order.
    EXPECT_EQ(order(), (std::vector<std::size_t>{6, 5, 2, 3, 4, 1, 7}));
    tables.ReleaseIndex();
    const std::vector<WorkTables::Group> groups = tables.GroupBy(kRow);
    std::vector<std::string> keys;
    for (const WorkTables::Group& g : groups) keys.push_back(g.key);
    // ALLTRIM removes only blanks, so "a\t" and "a\x01" stay distinct keys, while records 3 and 4
    // share "a".
    EXPECT_EQ(keys, (std::vector<std::string>{"", "a\x01", "a\t", "a", "b"}));
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[3].records, (std::vector<std::size_t>{3, 4}));
    EXPECT_EQ(groups[4].records, (std::vector<std::size_t>{1, 7}));
  }
}

TEST_F(WorkTableTest, UnchangedTableKeepsItsFile) {
  // An import that adds no record changes nothing: closing leaves the file
  // as it was, its date included.
  std::string old = GlobalFile({{' ', "kept"}});
  // An impossible year byte: any rewrite would put today's date there, so an identical file proves
  // the table was not written.
  old[1] = 99;
  fs.AddFile("/work/GLOBAL.DBF", old);
  fs.AddFile("/work/EMPTY.TXT", "\x1A" "ignored\n");
  tables.OpenTable("GLOBAL");
  // The text file begins with 0x1A, so no record is added and the table does not count as changed.
  tables.ImportLines("EMPTY");
  EXPECT_EQ(tables.RecCount(), 1u);
  tables.CloseAll();
  EXPECT_EQ(File("GLOBAL.DBF"), old);
}

// --- failures ---

std::string WithHeader(std::string header, std::size_t at, char byte) {
  // Copy of the header with one byte replaced; taken by value so `good` stays intact.
  header[at] = byte;
  return header;
}

TEST_F(WorkTableTest, BadTableFilesGiveTheOpenAlert) {
  const std::string good = GlobalHeader(1) + " " + Pad("line", 240) + "\x1A";
  std::string no_terminator = good;
  // Byte 64 follows GLOBAL's one descriptor (32 + 32), where the 0x0D terminator belongs.
  no_terminator[64] = ' ';
  std::string other_type = good;
  // Byte 11 of the first descriptor is the field type; 'N' makes a field that is not character.
  other_type[32 + 11] = 'N';
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty file", ""},
      {"cut inside the header", good.substr(0, 40)},
      {"cut inside the records", good.substr(0, 200)},
      {"count larger than the file holds", WithHeader(good, 4, 2)},
      {"version 4", WithHeader(good, 0, 4)},
      {"version 0x30", WithHeader(good, 0, 0x30)},
      {"descriptors without 0x0D", no_terminator},
      {"record length not the fields' sum", WithHeader(good, 10, 0x10)},
      {"header length too small", WithHeader(good, 8, 0x20)},
      {"not a character field", other_type},
  };
  // Every bad file gives the same open alert; with no answers scripted it is answered Quit, ending
  // the run with exit code 1 and the call chain in the message.
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    fs.AddFile("/work/GLOBAL.DBF", bytes);
    alert.shown.clear();
    // Sets the "Called from" line that ends the abort message.
    CallChain chain("RV_CREADBF");
    try {
      tables.OpenTable("GLOBAL");
      ADD_FAILURE() << "opened";
    } catch (const RunAborted& e) {
      EXPECT_EQ(e.exit_code, 1);
      EXPECT_EQ(e.message, "Error DBFNTX/1001  Open error: GLOBAL.DBF\n(DOS Error 11)\nCalled from RV_CREADBF\n");
    }
    ASSERT_EQ(alert.shown.size(), 1u);
    // A failed open leaves the file untouched.
    EXPECT_EQ(File("GLOBAL.DBF"), bytes);  // left as it was
  }
  // The top bit of the version byte is ignored, and a file without the end byte is whole.
  fs.AddFile("/work/GLOBAL.DBF", WithHeader(good, 0, '\x83').substr(0, good.size() - 1));
  tables.OpenTable("GLOBAL");
  EXPECT_EQ(tables.ReadField(kRow), Pad("line", 240));
}

// One failure case: a label, a change to a fresh file system, the failing call, and the alert
// expected.
struct AlertCase {
  const char* what;
  std::function<void(MemoryHostFs&)> setup;
  std::function<void(WorkTables&)> act;
  AlertInfo expected;
};

TEST_F(WorkTableTest, CreateAndOpenFailuresGiveTheAlert) {
  const std::vector<AlertCase> cases = {
      {"missing table", [](MemoryHostFs& f) { f.Unlink("/work/FOLIO.DBF"); }, [](WorkTables& t) { t.OpenTable("FOLIO"); },
       {"DBFNTX", 1001, "Open error", "FOLIO.DBF", 2}},
      {"a directory where the table should be",
       [](MemoryHostFs& f) {
         f.Unlink("/work/FOLIO.DBF");
         f.AddDir("/work/FOLIO.DBF");
       },
       [](WorkTables& t) { t.OpenTable("FOLIO"); }, {"DBFNTX", 1001, "Open error", "FOLIO.DBF", 5}},
      {"a directory in the way of a new table", [](MemoryHostFs& f) { f.AddDir("/work/GLOBAL.DBF"); },
       [](WorkTables& t) { t.CreateTable("GLOBAL", GlobalFields()); },
       {"DBFNTX", 1004, "Create error", "GLOBAL.DBF", 5}},
      {"unwritable current directory", [](MemoryHostFs& f) { f.SetReadOnly("/work"); },
       [](WorkTables& t) { t.CreateTable("GLOBAL", GlobalFields()); },
       {"DBFNTX", 1004, "Create error", "GLOBAL.DBF", 5}},
      {"table in a missing directory", [](MemoryHostFs&) {},
       [](WorkTables& t) { t.CreateTable("NODIR\\FOLIO", FolioFields()); },
       {"DBFNTX", 1004, "Create error", "NODIR\\FOLIO.DBF", 3}},
      {"read-only table", [](MemoryHostFs& f) { f.SetReadOnly("/work/FOLIO.DBF"); },
       [](WorkTables& t) { t.OpenTable("FOLIO"); }, {"DBFNTX", 1001, "Open error", "FOLIO.DBF", 5}},
      {"index in an unwritable directory", [](MemoryHostFs& f) { f.SetReadOnly("/work"); },
       [](WorkTables& t) {
         t.OpenTable("FOLIO");
         t.MakeIndex("FOLIO", kFile);
       },
       {"DBFNTX", 1006, "Create error", "FOLIO.NTX", 5}},
  };
  for (const AlertCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own file system, alert and tables, so earlier cases' files and locks
    // cannot leak into it.
    MemoryHostFs mem;
    mem.AddDir("/work");
    mem.ChDir("/work");
    Dos d(mem, DriveC());
    RecordingAlert rec;
    WorkTables t(d, rec);
    // FOLIO exists before `setup` runs, so each case breaks a working state; a case that must lack
    // the file unlinks it.
    t.CreateTable("FOLIO", FolioFields());
    c.setup(mem);
    // The whole tree is compared after the failure: nothing created and nothing left half-written.
    const auto before = mem.Tree();
    // Default ends the run like Quit.
    rec.answers = {AlertChoice::kDefault};
    CallChain outer("RV_MAIN");
    // Two nested chains give two "Called from" lines, innermost first.
    CallChain inner("RV_CREADBF");
    try {
      c.act(t);
      ADD_FAILURE() << "no alert";
    } catch (const RunAborted& e) {
      EXPECT_EQ(e.exit_code, 1);
      EXPECT_EQ(e.message, AlertLine1(c.expected) + "\n" + AlertLine2(c.expected) +
                               "\nCalled from RV_CREADBF\nCalled from RV_MAIN\n");
    }
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(AlertLine1(rec.shown[0]), AlertLine1(c.expected));
    EXPECT_EQ(rec.shown[0].os_code, c.expected.os_code);
    EXPECT_EQ(mem.Tree(), before);  // nothing made or left half-written
  }
}

TEST_F(WorkTableTest, RetryRepeatsTheAttempt) {
  alert.answers = {AlertChoice::kRetry, AlertChoice::kRetry};
  int asked = 0;
  alert.on_ask = [&] {
    // The file appears only during the second alert, so the first Retry fails again and the second
    // succeeds: two alerts, then an open table.
    if (++asked == 2) fs.AddFile("/work/FOLIO.DBF", FolioHeader(0) + "\x1A");
  };
  tables.OpenTable("FOLIO");
  EXPECT_EQ(alert.shown.size(), 2u);
  EXPECT_EQ(tables.RecCount(), 0u);
}

TEST_F(WorkTableTest, MissingImportFileSkippedByDefault) {
  OpenGlobal();
  // One existing record shows that a skipped import keeps what was there.
  Import("old\n");
  // Default skips the import instead of ending the run.
  alert.answers = {AlertChoice::kDefault};
  tables.ImportLines("C:\\NOWHERE\\GONE");
  ASSERT_EQ(alert.shown.size(), 1u);
  // The name is shown as given, with ".TXT" added.
  EXPECT_EQ(AlertLine1(alert.shown[0]), "Error DBFNTX/1001  Open error: C:\\NOWHERE\\GONE.TXT");
  EXPECT_EQ(alert.shown[0].os_code, 3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"old"}));
  // A directory given as the text file cannot be read: the same alert.
  fs.AddDir("/work/SUB.TXT");
  alert.answers = {AlertChoice::kDefault};
  tables.ImportLines("SUB");
  EXPECT_EQ(alert.shown.size(), 2u);
  EXPECT_EQ(tables.RecCount(), 1u);
  // Quit ends the run.
  EXPECT_THROW(tables.ImportLines("GONE"), RunAborted);
}

TEST_F(WorkTableTest, LockedTableGivesTheAlertAndStaysWhole) {
  OpenFolio();
  AddFiles({"A.PRG"});
  tables.Flush();
  const std::string before = File("FOLIO.DBF");
  // A second program on the same directory.
  RecordingAlert other_alert;
  // A second `WorkTables` on the same `Dos` acts as another program working on the same directory.
  WorkTables other(dos, other_alert);
  // Retry then Quit ends the create after two alerts; the open that follows finds no answers, Quit
  // again, for a third alert.
  other_alert.answers = {AlertChoice::kRetry, AlertChoice::kQuit};
  EXPECT_THROW(other.CreateTable("FOLIO", FolioFields()), RunAborted);
  EXPECT_THROW(other.OpenTable("FOLIO"), RunAborted);
  ASSERT_EQ(other_alert.shown.size(), 3u);
  EXPECT_EQ(AlertLine1(other_alert.shown[0]), "Error DBFNTX/1004  Create error: FOLIO.DBF");
  EXPECT_EQ(AlertLine1(other_alert.shown[2]), "Error DBFNTX/1001  Open error: FOLIO.DBF");
  // Each of the three alerts carries the same OS code, whether creating or opening.
  for (const AlertInfo& a : other_alert.shown) EXPECT_EQ(a.os_code, 32);
  EXPECT_EQ(File("FOLIO.DBF"), before);
  // A create that never succeeded leaves nothing to delete at an early end.
  EXPECT_TRUE(other.created_files().empty());
  // Once closed the table is free again.
  tables.CloseAll();
  // `CloseAll` releases the first object's lock, so the other can now open the table with its
  // record.
  other.OpenTable("FOLIO");
  EXPECT_EQ(other.RecCount(), 1u);
}

TEST_F(WorkTableTest, FailedWritesLeaveNoHalfWrittenTable) {
  // Wraps the in-memory file system so that chosen reads or writes fail with a given errno.
  FaultyHostFs faulty(fs);
  Dos fdos(faulty, DriveC());
  RecordingAlert falert;
  WorkTables t(fdos, falert);
  // Creating: the disk fills up; Retry once the space is back.
  faulty.Fail(FsOp::kWrite, 1, ENOSPC, true);
  falert.answers = {AlertChoice::kRetry};
  // While the alert is up the file is already empty (a failed create leaves no partial bytes);
  // clearing the faults lets the Retry succeed.
  falert.on_ask = [&] {
    EXPECT_EQ(File("FOLIO.DBF"), "");
    faulty.ClearFaults();
  };
  t.CreateTable("FOLIO", FolioFields());
  ASSERT_EQ(falert.shown.size(), 1u);
  EXPECT_EQ(AlertLine1(falert.shown[0]), "Error DBFNTX/1004  Create error: FOLIO.DBF");
  EXPECT_EQ(falert.shown[0].os_code, 39);
  EXPECT_EQ(File("FOLIO.DBF"), FolioHeader(0) + "\x1A");

  // Closing a changed table on a full disk: the file is emptied rather than
  // left with part of its records, and the next open says so.
  t.OpenTable("FOLIO");
  t.AppendBlank();
  t.WriteField(kFile, "A.PRG");
  // A write shortly after the current count fails during the close's rewrite.
  faulty.Fail(FsOp::kWrite, faulty.Count(FsOp::kWrite) + 2, ENOSPC);
  t.CloseAll();
  // The half-written file is emptied, so the next open rejects it with 1001 instead of reading
  // part of the records.
  EXPECT_EQ(File("FOLIO.DBF"), "");
  falert.on_ask = nullptr;
  EXPECT_THROW(t.OpenTable("FOLIO"), RunAborted);
  EXPECT_EQ(falert.shown.back().code, 1001);

  // A text file that cannot be read to its end adds nothing.
  t.CreateTable("GLOBAL", GlobalFields());
  t.OpenTable("GLOBAL");
  fs.AddFile("/work/SRC.PRG", "a\nb\n");
  // A read of the text file after the first fails, so the import stops partway.
  faulty.Fail(FsOp::kRead, faulty.Count(FsOp::kRead) + 2, EIO);
  falert.answers = {AlertChoice::kDefault};
  t.ImportLines("SRC.PRG");
  // Lines already read are not kept: a failed import adds no record.
  EXPECT_EQ(t.RecCount(), 0u);
  EXPECT_EQ(falert.shown.back().code, 1001);
  EXPECT_EQ(falert.shown.back().os_code, 29);
}

TEST_F(WorkTableTest, FailedImportLeavesTheRecordsBeforeIt) {
  FaultyHostFs faulty(fs);
  Dos fdos(faulty, DriveC());
  RecordingAlert falert;
  WorkTables t(fdos, falert);
  fs.AddFile("/work/GLOBAL.DBF", GlobalFile({{' ', "from the file"}, {'*', "gone"}}));
  fs.AddFile("/work/A.TXT", "a1\na2\n");
  fs.AddFile("/work/B.TXT", "b1\nb2\n");
  t.OpenTable("GLOBAL");
  // The first read of B gives its lines, the next one fails: B adds nothing.
  faulty.Fail(FsOp::kRead, faulty.Count(FsOp::kRead) + 2, EIO);
  falert.answers = {AlertChoice::kDefault};
  t.ImportLines("B");
  ASSERT_EQ(falert.shown.size(), 1u);
  EXPECT_EQ(t.RecCount(), 2u);
  // The failed import leaves the position at the end.
  EXPECT_TRUE(t.Eof());
  t.ImportLines("A");
  // B is imported again after A and succeeds; file records 1 and 2, with their marks, stay in
  // front.
  t.ImportLines("B");
  t.Flush();
  EXPECT_EQ(File("GLOBAL.DBF"), GlobalFile({{' ', "from the file"}, {'*', "gone"}, {' ', "a1"}, {' ', "a2"},
                                            {' ', "b1"}, {' ', "b2"}}));
}

TEST_F(WorkTableTest, ReopenedTableTakesItsRecordsFromMemoryWhileItsFileIsAsLeft) {
  FaultyHostFs faulty(fs);
  Dos fdos(faulty, DriveC());
  RecordingAlert falert;
  WorkTables t(fdos, falert);
  // Names of the records in order, trimmed.
  auto files = [&] {
    std::vector<std::string> v;
    for (t.GoTop(); !t.Eof(); t.Skip()) v.push_back(ALLTRIM(t.ReadField(kFile)));
    return v;
  };
  // The reads that opening the table made.
  auto open = [&] {
    // Read calls counted on the faulty file system measure how much of the file an open reads.
    const int before = faulty.Count(FsOp::kRead);
    t.OpenTable("FOLIO");
    return faulty.Count(FsOp::kRead) - before;
  };
  t.CreateTable("FOLIO", FolioFields());
  t.OpenTable("FOLIO");
  for (const char* f : {"A.PRG", "B.PRG"}) {
    t.AppendBlank();
    t.WriteField(kFile, f);
  }
  t.CloseAll();
  const std::string written = File("FOLIO.DBF");

  // The file is as `CloseAll` left it, so the kept records are taken up; this read count is the
  // baseline.
  const int header_only = open();
  EXPECT_EQ(files(), (std::vector<std::string>{"A.PRG", "B.PRG"}));
  t.CloseAll();
  EXPECT_EQ(File("FOLIO.DBF"), written);
  // Written by another program since: its records, read from the file.
  std::string other = written;
  // Same size, one changed name: the open must notice the difference and read the records.
  other.replace(other.find("A.PRG"), 5, "X.PRG");
  fs.AddFile("/work/FOLIO.DBF", other);
  EXPECT_GT(open(), header_only);
  EXPECT_EQ(files(), (std::vector<std::string>{"X.PRG", "B.PRG"}));
  t.CloseAll();
  // Kept records go when the work starts anew, and when let go of.
  t.CreateTable("FOLIO", FolioFields());
  open();
  EXPECT_EQ(t.RecCount(), 0u);
  t.AppendBlank();
  t.CloseAll();
  // With the kept records let go of, the next open reads the file again, more than the baseline.
  t.ForgetClosed();
  EXPECT_GT(open(), header_only);
  EXPECT_EQ(t.RecCount(), 1u);
}

TEST_F(WorkTableTest, InterruptStopsTheImport) {
  OpenGlobal();
  fs.AddFile("/work/BIG.TXT", "x\n");
  // A pending interrupt makes the import end the run with exit code 130 and no message.
  RequestInterrupt();
  try {
    tables.ImportLines("BIG");
    ADD_FAILURE() << "not interrupted";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.exit_code, 130);
    EXPECT_EQ(e.message, "");
  }
  // Clears the flag so that later tests are not interrupted.
  ClearInterrupt();
}

// --- the files as another reader sees them ---

// A Python interpreter that has dbfread, or "".
std::string PythonWithDbfread() {
  // Tries `python3` on the path, then a fixed path; `std::system` returns 0 only when `import
  // dbfread` succeeds, and its output is discarded.
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    const std::string cmd = std::string(py) + " -c 'import dbfread' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return "";
}

std::string RunCapture(const std::string& cmd) {
  std::string out;
  // Collects the command's standard output; stderr is not captured, so a failing script shows up
  // as a mismatch.
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(WorkTableFilesTest, DbfreadReadsTheTables) {
  const std::string python = PythonWithDbfread();
  if (python.empty()) GTEST_SKIP() << "python3 cannot import dbfread";
  namespace fsys = std::filesystem;
  // A directory named after the process id keeps parallel runs apart.
  const fsys::path dir = fsys::temp_directory_path() / ("folio_dbf_" + std::to_string(::getpid()));
  fsys::create_directories(dir);
  {
    Dos dos(RealHostFs(), DriveC());
    RecordingAlert alert;
    WorkTables t(dos, alert);
    const std::string base = "C:" + dir.string() + "/";
    t.CreateTable(base + "FOLIO", FolioFields());
    t.OpenTable(base + "FOLIO");
    // Record 1 is deleted and packed away, the 401-byte function is cut to 400, and the C.PRG
    // record stays in the file with its mark.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"FUNCTION Gone()", "GONE.PRG"}, {"FUNCTION Sum( nA,nB )", "A.PRG"},
        {std::string(401, 'f'), "B.PRG"}, {"FUNCTION Kept()", "C.PRG"}};
    for (const auto& [fn, file] : rows) {
      t.AppendBlank();
      t.WriteField(kFunction, fn);
      t.WriteField(kFile, file);
    }
    t.Goto(2);
    t.WriteField(kReturn, "RETURN ( nA + nB ) or");
    t.DeleteWhere([](const RecordView& r) { return r.Field(kFile).starts_with("GONE"); });
    t.Pack();
    t.DeleteWhere([](const RecordView& r) { return r.Field(kFile).starts_with("C."); });
    t.CreateTable(base + "GLOBAL", GlobalFields());
    t.OpenTable(base + "GLOBAL");
    // A text file with CR LF, LF and a 300-byte line cut to 240, in the table's own directory.
    std::ofstream(dir / "SRC.PRG", std::ios::binary) << "first\r\n\tsecond\n" << std::string(300, 'w') << "\r\n";
    t.ImportLines(base + "SRC.PRG");
    t.CloseAll();
    EXPECT_TRUE(alert.shown.empty());
  }
  const std::string script = std::string(FOLIO_SOURCE_DIR) + "/tests/dbfread_check.py";
  // dbfread must find version 3, the counts and lengths built into FolioHeader, the three
  // character fields, and the marks and values as written.
  EXPECT_EQ(RunCapture(python + " " + script + " " + (dir / "FOLIO.DBF").string()),
            "version 3 records 3 header 130 record 1001\n"
            "field N_FUNCTION C 400\n"
            "field N_RETURN C 400\n"
            "field N_FILE C 200\n"
            "record ' ' 'FUNCTION Sum( nA,nB )' 'RETURN ( nA + nB ) or' 'A.PRG'\n"
            "record ' ' '" + std::string(400, 'f') + "' '' 'B.PRG'\n"
            "record '*' 'FUNCTION Kept()' '' 'C.PRG'\n");
  EXPECT_EQ(RunCapture(python + " " + script + " " + (dir / "GLOBAL.DBF").string()),
            "version 3 records 3 header 66 record 241\n"
            "field ROW C 240\n"
            "record ' ' 'first'\n"
            "record ' ' '\\tsecond'\n"
            "record ' ' '" + std::string(240, 'w') + "'\n");
  fsys::remove_all(dir);
}

TEST(WorkTableFilesTest, RealFilesAreLockedWhileOpen) {
  namespace fsys = std::filesystem;
  const fsys::path dir = fsys::temp_directory_path() / ("folio_lock_" + std::to_string(::getpid()));
  fsys::create_directories(dir);
  // A "C:" path, resolved through drive C to the host's temporary directory.
  const std::string base = "C:" + dir.string() + "/FOLIO";
  Dos dos(RealHostFs(), DriveC());
  RecordingAlert first_alert, second_alert;
  WorkTables first(dos, first_alert), second(dos, second_alert);
  first.CreateTable(base, FolioFields());
  first.OpenTable(base);
  first.AppendBlank();
  first.Flush();
  const auto size = fsys::file_size(dir / "FOLIO.DBF");
  // Locks hold between two `WorkTables` of one process: creating over the open table fails and
  // leaves the file's size as flushed.
  EXPECT_THROW(second.CreateTable(base, FolioFields()), RunAborted);
  ASSERT_EQ(second_alert.shown.size(), 1u);
  EXPECT_EQ(second_alert.shown[0].os_code, 32);
  EXPECT_EQ(fsys::file_size(dir / "FOLIO.DBF"), size);
  first.CloseAll();
  second.OpenTable(base);
  EXPECT_EQ(second.RecCount(), 1u);
  second.CloseAll();
  fsys::remove_all(dir);
}

TEST(WorkTableFilesTest, TableRewrittenWithItsOldTimeIsReadAgain) {
  TempDir dir;
  const std::string path = dir.path() + "/FOLIO.DBF";
  const std::string base = "C:" + dir.path() + "/FOLIO";
  Dos dos(RealHostFs(), DriveC());
  RecordingAlert alert;
  WorkTables t(dos, alert);
  t.CreateTable(base, FolioFields());
  t.OpenTable(base);
  t.AppendBlank();
  t.WriteField(kFile, "A.PRG");
  // Closed with its file as written, so its records are kept for the next open.
  t.CloseAll();
  // Another program puts other bytes of the same size in, and the old
  // modification time back (as copying tools do).
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Same length and the old modification time restored: size and time match what the table left.
  bytes.replace(bytes.find("A.PRG"), 5, "Z.PRG");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  t.OpenTable(base);
  // The reopened table must show the new bytes, so the kept records are not taken on size and time
  // alone.
  EXPECT_EQ(ALLTRIM(t.ReadField(kFile)), "Z.PRG");
  t.CloseAll();
}

// The real file system, but every file opened for reading tells a size
// `skew` bytes off its true one, as if it grew or shrank between the look at
// its size and the reading.
class SkewedSizeFs : public ForwardingHostFs {
 public:
  explicit SkewedSizeFs(std::int64_t skew) : ForwardingHostFs(RealHostFs()), skew_(skew) {}
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    const int err = inner_.Open(path, mode, file);
    if (err == 0 && mode == OpenMode::kRead) *file = std::make_unique<File>(std::move(*file), skew_);
    return err;
  }

 private:
  class File : public ForwardingFile {
   public:
    File(std::unique_ptr<HostFile> inner, std::int64_t skew) : ForwardingFile(std::move(inner)), skew_(skew) {}
    std::int64_t Size() override {
      const std::int64_t size = inner().Size();
      // Non-empty files report at least 1 byte; 0 and negative results pass through. For the
      // 5022-byte file below, a skew of -4100 reports 922.
      return size > 0 ? std::max<std::int64_t>(1, size + skew_) : size;
    }

   private:
    std::int64_t skew_;
  };
  std::int64_t skew_;
};

// One line table in a folder of its own on the real file system, importing
// text files of that folder either mapped or read.
class RealLineTable {
 public:
  // `dir_` is declared first and so is created before `base_` uses its path. Threshold 1 maps
  // every non-empty text file; UINT64_MAX reads every file.
  RealLineTable(bool mapped, HostFs& fs = RealHostFs())
      : dos_(fs, DriveC()), tables_(dos_, alert_), base_("C:" + dir_.path() + "/") {
    tables_.MapImportsFrom(mapped ? 1 : UINT64_MAX);
    tables_.CreateTable(base_ + "GLOBAL", GlobalFields());
    tables_.OpenTable(base_ + "GLOBAL");
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) { std::ofstream(Path(name), std::ios::binary) << bytes; }
  // Imports the bytes into the emptied table; the table file as then written.
  std::string Import(std::string_view bytes) {
    Write("TEXT.TXT", bytes);
    // Emptying first means each import is mapped rather than read, since mapping applies only into
    // an empty table.
    tables_.Empty();
    tables_.ImportLines(base_ + "TEXT");
    return Table();
  }
  std::string Table() {
    // Flushes first so the bytes returned are the table as it now stands.
    tables_.Flush();
    std::ifstream in(Path("GLOBAL.DBF"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  WorkTables& tables() { return tables_; }
  RecordingAlert& alert() { return alert_; }
  const std::string& base() const { return base_; }

 private:
  TempDir dir_;
  Dos dos_;
  RecordingAlert alert_;
  WorkTables tables_;
  std::string base_;
};

// Whether the process has the file mapped now.
bool IsMapped(const std::string& path) {
  // Each mapping line of /proc/self/maps ends with the mapped file's path, when the mapping is of
  // a file.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
  }
  return false;
}

TEST(MappedImportTest, GivesTheRecordsOfTheReadImport) {
  std::vector<std::string> inputs = {
      "",          "\x1A" "abc\r\n", "abc\r\n\r\n", "abc\rdef\nghi\n", "\n", std::string(241, 'a') + "\r\nb\r\n",
      std::string(240, 'a') + "\x1A" "b", std::string("a\0b\r\n", 5), std::string("x\n\0\0", 4), "abc\r\nlast",
      "abc\r", "abc\rdef\x1Aghi\n", "\x01\x7F\xFF\n",
  };
  // A CR ending the first block and its LF opening the next.
  std::string blocks;
  while (blocks.size() < (1u << 18) - 3) blocks += "x\n";
  // The loop stops at 262142 bytes; one 'y' brings it to 2^18 − 1, so the CR of the following
  // "\r\n" is the last byte of a 256 KiB block and its LF the first of the next.
  blocks.resize((1u << 18) - 1, 'y');
  // A 300000-byte line spans a block before being cut, and a NUL after the last line end leads
  // into an unterminated "tail".
  inputs.push_back(blocks + "\r\n" + std::string(300000, 'z') + std::string("\n\0tail", 6));
  // Lines of every length up to past the width, then each kind of stop byte.
  const std::string tails[] = {"next\n", std::string("n\0ext\r\n", 7), "ne\rlost\nxt\n", "\x1A" "gone\n"};
  // A step of 7 keeps the inputs few while still covering lengths on both sides of 240.
  for (std::size_t n = 0; n < 260; n += 7) {
    for (const std::string& tail : tails) inputs.push_back(std::string(n, 'x') + "\r\n" + tail);
  }
  // Random mixes of the bytes that matter; every other one without 0x1A,
  // which would end most of them early.
  std::mt19937 rng(7);
  for (int k = 0; k < 40; ++k) {
    static const char kBytes[] = {'a', 'b', ' ', '\t', '\r', '\n', '\0', '\x1A'};
    std::string bytes(rng() % 3000, ' ');
    // Odd k leaves out the last entry, 0x1A, which would otherwise end most inputs early.
    for (char& c : bytes) c = kBytes[rng() % (k % 2 ? sizeof kBytes - 1 : sizeof kBytes)];
    inputs.push_back(bytes);
  }
  RealLineTable mapped(true), read(false);
  // The whole table file after the mapped import must equal that after the read import, for every
  // input.
  for (const std::string& bytes : inputs) ASSERT_EQ(mapped.Import(bytes), read.Import(bytes)) << bytes.substr(0, 60);
  // The mapping lives while the table holds the file's lines.
  mapped.Import(blocks);
  // The mapped table's records still point into the mapping, so the file stays mapped until
  // `Empty` drops those records.
  EXPECT_TRUE(IsMapped(mapped.Path("TEXT.TXT")));
  EXPECT_FALSE(IsMapped(read.Path("TEXT.TXT")));
  mapped.tables().Empty();
  EXPECT_FALSE(IsMapped(mapped.Path("TEXT.TXT")));
}

TEST(MappedImportTest, AppendsReadsPacksAndWritesLikeTheReadImport) {
  RealLineTable mapped(true), read(false);
  for (RealLineTable* t : {&mapped, &read}) {
    t->Write("MORE.TXT", "more 1\nmore 2\n");
    // Gives "a", "", "b", "c", and 0x1A ends the data; the MORE lines go behind records that live
    // in the mapping.
    t->Import("a\n\nb\r\nc\x1A");
    t->tables().ImportLines(t->base() + "MORE");  // behind the lines of a mapped file
    // Marks the empty line and "b", leaving a, c, more 1, more 2; the write then replaces "a".
    t->tables().DeleteWhere([](const RecordView& r) { return r.FieldTrimmed(0).empty() || r.FieldTrimmed(0) == "b"; });
    t->tables().Pack();
    t->tables().GoTop();
    t->tables().WriteField(0, "written");
  }
  EXPECT_EQ(mapped.Table(), read.Table());
  EXPECT_EQ(mapped.Table(), GlobalHeader(4) + " " + Pad("written", 240) + " " + Pad("c", 240) + " " +
                                Pad("more 1", 240) + " " + Pad("more 2", 240) + "\x1A");
}

TEST(MappedImportTest, FileThatGrowsAfterItsSizeWasTaken) {
  const std::string bytes = "one\r\ntwo\r\n" + std::string(5000, 'x') + "\nthree\r\nlast";
  // The size is told 4100 bytes short, 922 of 5022: the mapped import must still reach "last" and
  // give the same file as the read import.
  SkewedSizeFs shrunk(-4100);  // the file is 4,100 bytes longer than its size said
  RealLineTable mapped(true, shrunk), read(false);
  EXPECT_EQ(mapped.Import(bytes), read.Import(bytes));
  EXPECT_TRUE(mapped.alert().shown.empty());
}

TEST(MappedImportTest, FileThatShrankUnderItsMappingIsNotReadWhole) {
  const long page = ::sysconf(_SC_PAGESIZE);
  // The size claims two pages more than the file has, so the mapped import cannot read to the size
  // it was given.
  SkewedSizeFs grown(2 * page);  // the size says two pages more than there are
  RealLineTable mapped(true, grown);
  mapped.alert().answers = {AlertChoice::kDefault};
  // Answered Default, the import is skipped: one open alert naming the text file, and no records.
  mapped.Import(std::string(page + 10, 'x') + "\n");
  ASSERT_EQ(mapped.alert().shown.size(), 1u);
  EXPECT_EQ(AlertLine1(mapped.alert().shown[0]), "Error DBFNTX/1001  Open error: " + mapped.base() + "TEXT.TXT");
  EXPECT_EQ(mapped.alert().shown[0].os_code, 29);
  EXPECT_EQ(mapped.tables().RecCount(), 0u);
}

TEST(MappedImportTest, FileCutAfterTheImportCostsItsBytesNotTheProcess) {
  RealLineTable mapped(true);
  const long page = ::sysconf(_SC_PAGESIZE);
  std::string bytes;
  while (bytes.size() < static_cast<std::size_t>(3 * page)) bytes += "line\r\n";
  mapped.Import(bytes);
  const std::size_t lines = mapped.tables().RecCount();
  // The file is cut to 0 while its lines are still mapped in the table's records.
  ASSERT_EQ(::truncate(mapped.Path("TEXT.TXT").c_str(), 0), 0);
  // The lines that lost their bytes read as NULs; every record is still there.
  std::size_t intact = 0;
  for (mapped.tables().GoTop(); !mapped.tables().Eof(); mapped.tables().Skip())
    intact += mapped.tables().ReadFieldTrimmed(0) == "line";
  EXPECT_EQ(intact, 0u);
  // `GlobalHeader(0)` gives only the 66-byte header length; every record is still written as 241
  // bytes, plus the end byte.
  EXPECT_EQ(mapped.Table().size(), GlobalHeader(0).size() + lines * 241 + 1);
  // The table takes the next file as usual.
  EXPECT_EQ(mapped.Import("again\n"), GlobalHeader(1) + " " + Pad("again", 240) + "\x1A");
}

}  // namespace
}  // namespace folio
