#include "scan/scanner.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/alert.h"
#include "core/text.h"
#include "gen/transforms.h"

namespace folio {

namespace {

constexpr std::size_t kFunctionWidth = 400;  // N_FUNCTION and N_RETURN
constexpr std::size_t kInterruptEvery = 4096;  // lines between interrupt checks

// Every text the scanner looks for ("FUNCTION", "RETURN", "FUNCT", "#", "(",
// ":=", ";") holds no blank, so a search gives the same answer on a line
// without its trailing blanks as on the full 240-character value, and
// ALLTRIM, which drops trailing blanks first, gives the same text: the
// scanner reads ROW without its padding.

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return t;
}
constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

// The bytes at s, through the a..z mapping of UPPER, begin with word.
bool UpperStartsWith(const unsigned char* s, std::string_view word) {
  for (std::size_t j = 0; j < word.size(); ++j)
    if (kUpper[s[j]] != static_cast<unsigned char>(word[j])) return false;
  return true;
}

// What the scanner asks of one line: the texts it holds, in capitals for the
// key words ("FUNCT", "FUNCTION", "RETURN"), unchanged for the others.
constexpr unsigned kHash = 1;       // "#"
constexpr unsigned kAssign = 2;     // ":="
constexpr unsigned kParen = 4;      // "("
constexpr unsigned kSemicolon = 8;  // ";"
constexpr unsigned kFunct = 16;     // "FUNCT"
constexpr unsigned kFunction = 32;  // "FUNCTION"
constexpr unsigned kReturn = 64;    // "RETURN"

// One value of ROW (padded or not), the length of its text and its marks.
struct Line {
  std::string_view full;
  std::size_t n = 0;
  unsigned marks = 0;
  std::string_view text() const { return full.substr(0, n); }
};

// A line's text length and marks, kept from the deletion pass for the walk.
struct KeptLine {
  std::uint16_t n;  // a field is at most 65,535 wide
  std::uint8_t marks;
};

// The marks of "FUNCT" and "FUNCTION" at position p of a text of n bytes.
unsigned FunctionAt(const unsigned char* s, std::size_t p, std::size_t n) {
  if (p + 5 > n || !UpperStartsWith(s + p, "FUNCT")) return 0;
  const unsigned funct = kFunct;
  return p + 8 <= n && UpperStartsWith(s + p + 5, "ION") ? funct | kFunction : funct;
}

// The mark of "RETURN" at position p of a text of n bytes.
unsigned ReturnAt(const unsigned char* s, std::size_t p, std::size_t n) {
  return p + 6 <= n && UpperStartsWith(s + p, "RETURN") ? kReturn : 0;
}

// Reads a line once: its text length and its marks. Every text looked for
// holds no blank, so the marks of the text are those of the full value. A
// byte matches a capital letter exactly when the byte with bit 0x20 set is
// the small letter, so whole blocks are tested at once for the one-byte texts
// and for the places where "FU", "RE" or ":=" stand; only the places of "FU"
// and "RE" are then compared in full. Blocks never reach past the full value.
Line Examine(std::string_view full) {
  Line line{full, TrimmedLength(full), 0};
  const auto* s = reinterpret_cast<const unsigned char*>(full.data());
  const std::size_t n = line.n;
  unsigned marks = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  auto splat = [](char c) { return _mm_set1_epi8(c); };
  auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
  const __m128i small = splat(0x20), hash = splat('#'), paren = splat('('), semicolon = splat(';');
  const __m128i colon = splat(':'), equals = splat('='), f = splat('f'), u = splat('u'), r = splat('r'),
                e = splat('e');
  unsigned hashes = 0, parens = 0, semicolons = 0, assigns = 0;
  // Each block is read at i and at i + 1.
  for (; i < n && i + 17 <= full.size(); i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    hashes |= bits(_mm_cmpeq_epi8(x, hash));
    parens |= bits(_mm_cmpeq_epi8(x, paren));
    semicolons |= bits(_mm_cmpeq_epi8(x, semicolon));
    assigns |= bits(_mm_and_si128(_mm_cmpeq_epi8(x, colon), _mm_cmpeq_epi8(y, equals)));
    const __m128i xs = _mm_or_si128(x, small), ys = _mm_or_si128(y, small);
    for (unsigned fu = bits(_mm_and_si128(_mm_cmpeq_epi8(xs, f), _mm_cmpeq_epi8(ys, u))); fu != 0; fu &= fu - 1)
      marks |= FunctionAt(s, i + static_cast<std::size_t>(__builtin_ctz(fu)), n);
    for (unsigned re = bits(_mm_and_si128(_mm_cmpeq_epi8(xs, r), _mm_cmpeq_epi8(ys, e))); re != 0; re &= re - 1)
      marks |= ReturnAt(s, i + static_cast<std::size_t>(__builtin_ctz(re)), n);
  }
  if (hashes) marks |= kHash;
  if (parens) marks |= kParen;
  if (semicolons) marks |= kSemicolon;
  if (assigns) marks |= kAssign;
#endif
  for (; i < n; ++i) {
    switch (s[i]) {
      case '#': marks |= kHash; break;
      case '(': marks |= kParen; break;
      case ';': marks |= kSemicolon; break;
      case ':': if (i + 1 < n && s[i + 1] == '=') marks |= kAssign; break;
      case 'F': case 'f': marks |= FunctionAt(s, i, n); break;
      case 'R': case 'r': marks |= ReturnAt(s, i, n); break;
      default: break;
    }
  }
  line.marks = marks;
  return line;
}

// Lines dropped before the walk: any line holding "#", and any line whose
// capitals hold "FUNCT" with ":=" but no "(" (an assignment to a variable
// named like a function). One pass marks what the two deletion passes would.
bool IsNoiseLine(const Line& line) {
  if (line.marks & kHash) return true;
  return (line.marks & (kAssign | kParen | kFunct)) == (kAssign | kFunct);
}

// ALLTRIM of the text after RV_TABTRAN with width 1; a text without tabs
// needs no replacing.
std::string TrimTabbed(std::string_view t) {
  return t.find('\t') == std::string_view::npos ? ALLTRIM(t) : ALLTRIM(RV_TABTRAN(t, 1));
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
  std::vector<KeptLine> kept;

  for (const std::string& name : files) {
    ThrowIfInterrupted();
    view.NewMess(8, "Analyzing ... " + ALLTRIM(name));
    tables.Select("GLOBAL");
    tables.Empty();
    tables.ImportLines(name);
    NoteSource(dos, log, name);
    // The deletion pass visits every line once in record order; what it
    // finds in the lines it keeps holds for the packed table in order.
    kept.clear();
    kept.reserve(tables.RecCount());
    tables.DeleteWhere([&](const RecordView& r) {
      const Line line = Examine(r.FieldTrimmed(f_row));
      if (IsNoiseLine(line)) return true;
      kept.push_back({static_cast<std::uint16_t>(line.n), static_cast<std::uint8_t>(line.marks)});
      return false;
    });
    tables.Pack();
    if (kept.size() != tables.RecCount()) kept.clear();
    auto current_line = [&] {
      const std::size_t recno = tables.RecNo();
      const std::string_view value = tables.ReadFieldTrimmed(f_row);
      if (recno - 1 >= kept.size()) return Examine(value);
      return Line{value, kept[recno - 1].n, kept[recno - 1].marks};
    };
    tables.GoTop();
    view.ScanLabel();

    // Return lines never reach a function of an earlier file: each file starts
    // with no function and no accumulator.
    FunctionState fn;
    while (!tables.Eof()) {
      if (++lines % kInterruptEvery == 0) ThrowIfInterrupted();
      view.ScanCounters(tables.RecNo(), tables.RecCount());
      Line line = current_line();

      if (line.marks & kFunction) {
        std::string declaration;
        if (line.marks & kSemicolon) {
          // A ";" anywhere, a trailing comment included, pulls in the next line;
          // at the end of the table the line read is blank and ends the loop.
          declaration = ALLTRIM(STRTRAN(line.text(), ";"));
          while (line.marks & kSemicolon) {
            tables.Skip();
            line = current_line();
            declaration += ALLTRIM(STRTRAN(line.text(), ";"));
          }
        } else {
          declaration = ALLTRIM(line.text());
        }
        tables.Select("FOLIO");
        tables.AppendBlank();
        tables.WriteField(f_function, TrimTabbed(declaration));
        tables.WriteField(f_file, name);
        tables.Select("GLOBAL");
        fn.open = true;
        fn.accumulator = "RETURN ";
        fn.settled = false;
        line = current_line();
      }

      if (fn.open && !fn.settled && (line.marks & kReturn)) {
        const std::string_view text = line.text();
        const std::size_t paren = text.find('(');
        fn.accumulator += ALLTRIM(paren == std::string_view::npos ? text : text.substr(paren));
        fn.accumulator += " or ";
        tables.Select("FOLIO");
        tables.WriteField(f_return, TrimTabbed(fn.accumulator));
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
