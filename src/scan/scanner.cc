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
constexpr unsigned kFunctionWord = 1;  // FindWords(line, "FUNCTION", "RETURN") bits
constexpr unsigned kReturnWord = 2;

// The length of a line value without its trailing blanks. Every text the
// scanner looks for ("FUNCTION", "RETURN", "FUNCT", "#", "(", ":=", ";") holds
// no blank, so a search gives the same answer on that part as on the full
// 240-character value, and ALLTRIM, which drops trailing blanks first, gives
// the same text.
std::size_t TextLength(std::string_view v) {
  const char* p = v.data();
  std::size_t n = v.size();
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  auto blank_mask = [&](std::size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), blanks);
  };
  while (n >= 32 && _mm_movemask_epi8(_mm_and_si128(blank_mask(n - 32), blank_mask(n - 16))) == 0xFFFF) n -= 32;
  while (n >= 16) {
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(blank_mask(n - 16))) & 0xFFFFu;
    if (others != 0) return n - 16 + static_cast<std::size_t>(32 - __builtin_clz(others));
    n -= 16;
  }
#endif
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// One value of ROW: the full padded value and the length of its text.
struct Line {
  explicit Line(std::string_view value) : full(value), n(TextLength(value)) {}
  Line(std::string_view value, std::size_t length) : full(value), n(length) {}
  std::string_view text() const { return full.substr(0, n); }
  std::string_view full;
  std::size_t n;
};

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

// Which of up to two words of at least two capital letters each UPPER of the
// line's text contains (bit 0 for the first, bit 1 for the second), without
// copying the line. A byte matches a capital letter exactly when the byte with
// bit 0x20 set is the small letter, so whole blocks can be tested at once for
// the places where a word's first two letters stand; only those are compared
// in full. Blocks never reach past the full value.
unsigned FindWords(const Line& line, std::string_view first, std::string_view second = {}) {
  const std::string_view words[2] = {first, second.empty() ? first : second};
  const auto* s = reinterpret_cast<const unsigned char*>(line.full.data());
  const unsigned all = second.empty() ? 1u : 3u;
  unsigned found = 0;
  auto try_at = [&](std::size_t pos) {
    for (unsigned k = 0; k < 2; ++k) {
      const std::string_view w = words[k];
      if (pos + w.size() <= line.n && UpperStartsWith(s + pos, w)) found |= 1u << k;
    }
    found &= all;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i small = _mm_set1_epi8(0x20);
  auto splat = [](char c) { return _mm_set1_epi8(static_cast<char>(c | 0x20)); };
  const __m128i a0 = splat(words[0][0]), a1 = splat(words[0][1]);
  const __m128i b0 = splat(words[1][0]), b1 = splat(words[1][1]);
  // Each block is read at i and at i + 1.
  for (; i < line.n && i + 17 <= line.full.size() && found != all; i += 16) {
    const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), small);
    const __m128i y = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1)), small);
    const __m128i hit_a = _mm_and_si128(_mm_cmpeq_epi8(x, a0), _mm_cmpeq_epi8(y, a1));
    const __m128i hit_b = _mm_and_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(y, b1));
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hit_a, hit_b)));
    for (; hits != 0; hits &= hits - 1) try_at(i + static_cast<std::size_t>(__builtin_ctz(hits)));
  }
#endif
  for (; i < line.n && found != all; ++i) try_at(i);
  return found;
}

bool Has(std::string_view t, char c) { return !t.empty() && std::memchr(t.data(), c, t.size()) != nullptr; }

bool Has(std::string_view t, std::string_view s) { return t.find(s) != std::string_view::npos; }

// Lines dropped before the walk: any line holding "#", and any line whose
// capitals hold "FUNCT" with ":=" but no "(" (an assignment to a variable
// named like a function). One pass marks what the two deletion passes would.
bool IsNoiseLine(const Line& line) {
  const std::string_view t = line.text();
  if (Has(t, '#')) return true;
  return Has(t, ":=") && !Has(t, '(') && FindWords(line, "FUNCT") != 0;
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
    view.NewMess(8, "Analyzing ... " + ALLTRIM(name));
    tables.Select("GLOBAL");
    tables.Empty();
    tables.ImportLines(name);
    NoteSource(dos, log, name);
    // The deletion pass visits every line once in record order; the text
    // lengths of the lines it keeps are those of the packed table in order.
    std::vector<std::uint16_t> lengths;  // a field is at most 65,535 wide
    tables.DeleteWhere([&](const RecordView& r) {
      const Line line(r.Field(f_row));
      if (IsNoiseLine(line)) return true;
      lengths.push_back(static_cast<std::uint16_t>(line.n));
      return false;
    });
    tables.Pack();
    if (lengths.size() != tables.RecCount()) lengths.clear();
    auto current_line = [&] {
      const std::size_t recno = tables.RecNo();
      const std::string_view value = tables.ReadField(f_row);
      return recno - 1 < lengths.size() ? Line(value, lengths[recno - 1]) : Line(value);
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
      unsigned words = FindWords(line, "FUNCTION", "RETURN");

      if (words & kFunctionWord) {
        std::string declaration;
        if (Has(line.text(), ';')) {
          // A ";" anywhere, a trailing comment included, pulls in the next line;
          // at the end of the table the line read is blank and ends the loop.
          declaration = ALLTRIM(STRTRAN(line.text(), ";"));
          while (Has(line.text(), ';')) {
            tables.Skip();
            line = current_line();
            declaration += ALLTRIM(STRTRAN(line.text(), ";"));
          }
        } else {
          declaration = ALLTRIM(line.text());
        }
        tables.Select("FOLIO");
        tables.AppendBlank();
        tables.WriteField(f_function, ALLTRIM(RV_TABTRAN(declaration, 1)));
        tables.WriteField(f_file, name);
        tables.Select("GLOBAL");
        fn.open = true;
        fn.accumulator = "RETURN ";
        fn.settled = false;
        line = current_line();
        words = FindWords(line, "FUNCTION", "RETURN");
      }

      if (fn.open && !fn.settled && (words & kReturnWord)) {
        const std::string_view text = line.text();
        const std::size_t paren = text.find('(');
        fn.accumulator += ALLTRIM(paren == std::string_view::npos ? text : text.substr(paren));
        fn.accumulator += " or ";
        tables.Select("FOLIO");
        tables.WriteField(f_return, ALLTRIM(RV_TABTRAN(fn.accumulator, 1)));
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
