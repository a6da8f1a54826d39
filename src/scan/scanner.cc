#include "scan/scanner.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/alert.h"
#include "core/text.h"
#include "gen/transforms.h"

namespace folio {

namespace {

constexpr std::size_t kFunctionWidth = 400;  // N_FUNCTION and N_RETURN
constexpr std::size_t kInterruptEvery = 4096;  // lines between interrupt checks

// A line value without its trailing blanks. Every text the scanner looks for
// ("FUNCTION", "RETURN", "FUNCT", "#", "(", ":=", ";") holds no blank, so a
// search gives the same answer here as on the full 240-character value, and
// ALLTRIM, which drops trailing blanks first, gives the same text.
std::string_view Content(std::string_view v) {
  const char* p = v.data();
  std::size_t n = v.size();
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p + n - 8, 8);
    if (w != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string_view(p, n);
}

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return t;
}
constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

// UPPER(t) contains word; word is in capitals. Compares byte by byte through
// the same a..z mapping as UPPER instead of copying the line.
bool ContainsUpper(std::string_view t, std::string_view word) {
  const std::size_t m = word.size();
  if (m == 0 || m > t.size()) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(t.data());
  const auto* w = reinterpret_cast<const unsigned char*>(word.data());
  const std::size_t last = t.size() - m;
  for (std::size_t i = 0; i <= last; ++i) {
    if (kUpper[s[i]] != w[0]) continue;
    std::size_t j = 1;
    while (j < m && kUpper[s[i + j]] == w[j]) ++j;
    if (j == m) return true;
  }
  return false;
}

bool Has(std::string_view t, char c) { return !t.empty() && std::memchr(t.data(), c, t.size()) != nullptr; }

bool Has(std::string_view t, std::string_view s) { return t.find(s) != std::string_view::npos; }

// Lines dropped before the walk: any line holding "#", and any line whose
// capitals hold "FUNCT" with ":=" but no "(" (an assignment to a variable
// named like a function). One pass marks what the two deletion passes would.
bool IsNoiseLine(std::string_view row) {
  const std::string_view c = Content(row);
  if (Has(c, '#')) return true;
  return ContainsUpper(c, "FUNCT") && !Has(c, '(') && Has(c, ":=");
}

// The name the line import opens: ".TXT" is added when the last component of
// the path (behind the last "\", "/" or drive colon) holds no dot.
std::string ImportName(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/:");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  std::string out(name);
  if (last.find('.') == std::string_view::npos) out += ".TXT";
  return out;
}

// Remembers the host path of a source that was read, so that no output of the
// run replaces it.
void NoteSource(Dos& dos, OutputLog& log, std::string_view name) {
  std::string host;
  if (dos.Resolve(ImportName(name), false, &host) != kDosOk) return;
  std::string real = dos.fs().RealPath(host);
  if (!real.empty()) log.sources.insert(std::move(real));
}

// What the scan of one source file knows about the function being collected.
struct FunctionState {
  bool open = false;        // a declaration of this file has been recorded
  std::string accumulator;  // "RETURN " and one "<expression> or " per return line
  bool settled = false;     // the stored N_RETURN can no longer change
};

}  // namespace

void RV_CREADBF(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log) {
  CallChain chain("RV_CREADBF");

  view.NewMess(8, "Creating FOLIO.DBF");
  tables.CreateTable("FOLIO", FolioFields());
  view.NewMess(8, "Creating GLOBAL.DBF");
  tables.CreateTable("GLOBAL", GlobalFields());
  tables.OpenTable("FOLIO");
  const std::size_t f_function = tables.FieldIndex("N_FUNCTION");
  const std::size_t f_return = tables.FieldIndex("N_RETURN");
  const std::size_t f_file = tables.FieldIndex("N_FILE");
  tables.OpenTable("GLOBAL");
  const std::size_t f_row = tables.FieldIndex("ROW");

  static const std::vector<std::string> kNoFiles;
  const std::vector<std::string>& files = settings.files ? *settings.files : kNoFiles;
  std::size_t lines = 0;

  for (const std::string& name : files) {
    ThrowIfInterrupted();
    view.NewMess(8, "Analyzing ... " + ALLTRIM(std::string_view(name)));
    tables.Select("GLOBAL");
    tables.Empty();
    tables.ImportLines(name);
    NoteSource(dos, log, name);
    tables.DeleteWhere([f_row](const RecordView& r) { return IsNoiseLine(r.Field(f_row)); });
    tables.Pack();
    tables.GoTop();
    view.ScanLabel();

    // Return lines never reach a function of an earlier file: each file starts
    // with no function and no accumulator.
    FunctionState fn;
    while (!tables.Eof()) {
      if (++lines % kInterruptEvery == 0) ThrowIfInterrupted();
      view.ScanCounters(tables.RecNo(), tables.RecCount());
      std::string_view row = Content(tables.ReadField(f_row));

      if (ContainsUpper(row, "FUNCTION")) {
        std::string declaration;
        if (Has(row, ';')) {
          // A ";" anywhere, a trailing comment included, pulls in the next line;
          // at the end of the table the line read is blank and ends the loop.
          declaration = ALLTRIM(std::string_view(STRTRAN(row, ";")));
          while (Has(row, ';')) {
            tables.Skip();
            row = Content(tables.ReadField(f_row));
            declaration += ALLTRIM(std::string_view(STRTRAN(row, ";")));
          }
        } else {
          declaration = ALLTRIM(row);
        }
        tables.Select("FOLIO");
        tables.AppendBlank();
        tables.WriteField(f_function, ALLTRIM(std::string_view(RV_TABTRAN(declaration, 1))));
        tables.WriteField(f_file, name);
        tables.Select("GLOBAL");
        fn.open = true;
        fn.accumulator = "RETURN ";
        fn.settled = false;
        row = Content(tables.ReadField(f_row));
      }

      if (fn.open && !fn.settled && ContainsUpper(row, "RETURN")) {
        const std::size_t paren = row.find('(');
        fn.accumulator += ALLTRIM(paren == std::string_view::npos ? row : row.substr(paren));
        fn.accumulator += " or ";
        tables.Select("FOLIO");
        tables.WriteField(f_return, ALLTRIM(std::string_view(RV_TABTRAN(fn.accumulator, 1))));
        tables.Select("GLOBAL");
        // The accumulator starts with "RETURN " and a tab becomes one blank, so
        // once it is 400 bytes long the stored (cut) value is final.
        fn.settled = fn.accumulator.size() >= kFunctionWidth;
      }

      tables.Skip();
    }
  }

  tables.CloseAll();
}

}  // namespace folio
