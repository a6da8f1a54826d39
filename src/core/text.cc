/*
 * Implements the byte-string primitives over std::string_view, treating bytes as opaque except the
 * ASCII letters, blank, tab, CR, LF and the soft-break byte, with positions from 1 and 0 for "not
 * found". The searches, SUBSTR and PADL clamp out-of-range arguments to empty or whole results.
 * Line layout is split in two: LineCursor finds each line's byte span under the width, tab and
 * word-wrap rules, and FormatMemoLine lays one span out in w columns. MLCOUNT and MEMOLINE each
 * run a fresh cursor from the text's start, so MEMOLINE for line n scans the first n lines.
 */
#include "core/text.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace folio {

std::size_t LEN(std::string_view t) { return t.size(); }

std::string SPACE(std::int64_t n) { return n <= 0 ? std::string() : std::string(static_cast<std::size_t>(n), ' '); }

std::string REPLICATE(std::string_view t, std::int64_t n) {
  std::string out;
  if (n <= 0 || t.empty()) return out;
  out.reserve(t.size() * static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) out.append(t);
  return out;
}

std::string UPPER(std::string_view t) {
  std::string out(t);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LOWER(std::string_view t) {
  std::string out(t);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::size_t AT(std::string_view s, std::string_view t) {
  // An empty s must be caught here, because find would report it at offset 0 and give position 1.
  if (s.empty() || s.size() > t.size()) return 0;
  std::size_t p = t.find(s);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t RAT(std::string_view s, std::string_view t) {
  // Needed for the same reason: rfind of an empty s returns t.size(), which would give a position
  // past the end.
  if (s.empty() || t.empty() || s.size() > t.size()) return 0;
  std::size_t p = t.rfind(s);
  return p == std::string_view::npos ? 0 : p + 1;
}

bool Contains(std::string_view s, std::string_view t) { return AT(s, t) != 0; }

namespace {

// Offset of a SUBSTR start in a text of length len.
std::size_t StartOffset(std::size_t len, std::int64_t start) {
  if (start >= 1) return std::min<std::size_t>(static_cast<std::size_t>(start - 1), len);
  if (start == 0) return 0;
  // Negating start + 1 first keeps the minimum int64 in range; start -2 gives back 2, so "ABC"
  // starts at offset 1, "BC".
  std::uint64_t back = static_cast<std::uint64_t>(-(start + 1)) + 1;  // -start without overflow
  return back < len ? len - static_cast<std::size_t>(back) : 0;
}

}  // namespace

std::string SUBSTR(std::string_view t, std::int64_t start) {
  return std::string(t.substr(StartOffset(t.size(), start)));
}

std::string SUBSTR(std::string_view t, std::int64_t start, std::int64_t count) {
  if (count <= 0) return std::string();
  std::size_t off = StartOffset(t.size(), start);
  // The count is clamped before the narrowing cast, and substr cuts again at the text's end:
  // "ABC", 2, 10 gives offset 1 and "BC".
  return std::string(t.substr(off, static_cast<std::uint64_t>(count) > t.size() ? t.size() : static_cast<std::size_t>(count)));
}

std::string STRTRAN(std::string_view t, std::string_view s, std::string_view r) {
  if (s.empty()) return std::string(t);
  std::string out;
  out.reserve(t.size());
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = t.find(s, pos);
    if (hit == std::string_view::npos) break;
    out.append(t.substr(pos, hit - pos));
    out.append(r);
    // Resuming after the match means overlapping occurrences and the inserted r are never
    // searched: "AAA" with "AA" gives "BA".
    pos = hit + s.size();
  }
  out.append(t.substr(pos));
  return out;
}

std::size_t TrimmedLength(std::string_view t) {
  const char* p = t.data();
  std::size_t n = t.size();
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  auto blank_mask = [&](std::size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), blanks);
  };
  while (n >= 32 && _mm_movemask_epi8(_mm_and_si128(blank_mask(n - 32), blank_mask(n - 16))) == 0xFFFF) n -= 32;
  while (n >= 16) {
    // others has a bit for each non-blank byte of the last 16; the highest bit, 31 - clz, is the
    // last byte kept, and the scalar loop below finishes what remains under 16 bytes.
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(blank_mask(n - 16))) & 0xFFFFu;
    // Example: only the block's first byte is non-blank, so others is 1, clz is 31 and the length
    // is n - 16 + 1.
    if (others != 0) return n - 16 + static_cast<std::size_t>(32 - __builtin_clz(others));
    n -= 16;
  }
#endif
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

std::string ALLTRIM(SlotView v) {
  const std::string_view t = v.text();
  std::size_t end = t.size();
  while (end > 0 && t[end - 1] == ' ') --end;
  // Only blanks leave the end, but tabs, CRs and LFs leave the start too: "\t x \t" becomes "x
  // \t".
  std::size_t begin = 0;
  while (begin < end && (t[begin] == ' ' || t[begin] == '\t' || t[begin] == '\r' || t[begin] == '\n')) ++begin;
  return std::string(t.substr(begin, end - begin));
}

std::string PADL(std::string_view t, std::int64_t w) {
  if (w <= 0) return std::string();
  std::size_t width = static_cast<std::size_t>(w);
  // Cutting keeps the first width bytes, so "abcdef" at width 4 is "abcd".
  if (t.size() >= width) return std::string(t.substr(0, width));
  std::string out(width - t.size(), ' ');
  out.append(t);
  return out;
}

std::string PADL(std::int64_t v, std::int64_t w) { return PADL(std::to_string(v), w); }

// The width is at least the digit count, so long numbers grow past 10 characters and are never
// cut.
std::string STR(std::int64_t v) { return PADL(std::to_string(v), std::max<std::int64_t>(10, std::to_string(v).size())); }

bool Equal(SlotView a, SlotView b) {
  if (!a.is_set() || !b.is_set()) return !a.is_set() && !b.is_set();
  // starts_with makes any text "=" the empty text and "ABC" "=" "AB".
  return a.text().starts_with(b.text());
}

bool NotEqual(SlotView a, SlotView b) { return !Equal(a, b); }

bool ExactEqual(SlotView a, SlotView b) {
  if (!a.is_set() || !b.is_set()) return !a.is_set() && !b.is_set();
  return a.text() == b.text();
}

namespace {

bool ValidWidth(int w) { return w >= 1 && w <= kMaxLineWidth; }

}  // namespace

// A width outside 1..254 leaves the cursor at the end: no lines, and no tab
// size of 0 to divide by.
LineCursor::LineCursor(std::string_view text, int w)
    : text_(text), pos_(ValidWidth(w) ? 0 : text.size()), width_(w), tab_(ValidWidth(w) ? std::min(kMemoTabSize, w) : 1) {}

bool LineCursor::Next(std::string_view* line) {
  const std::size_t n = text_.size();
  if (pos_ >= n) return false;
  const std::size_t begin = pos_;
  std::size_t i = begin;
  std::int64_t c = 0;
  std::size_t brk = std::string_view::npos;  // position of the last blank or tab
  // With no break or overflow the line runs to the end of the text.
  std::size_t end = n;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(text_[i]);
    const bool lf_next = i + 1 < n && text_[i + 1] == '\n';
    if (b == '\r' && lf_next) {  // hard break: ends the line and belongs to it
      end = i + 2;
      break;
    }
    // Both bytes of a soft break stay in the line without advancing the column c.
    if (b == kSoftBreak && lf_next) {  // soft break: takes no column
      i += 2;
      continue;
    }
    if (b == '\t') {
      brk = i;
      // Tabs jump to the next multiple of tab_: with tab_ 4, column 3 goes to 4 and column 4 goes
      // to 8.
      c = c - (c % tab_) + tab_;
    } else {
      if (b == ' ') brk = i;
      ++c;
    }
    // The byte at i is counted before this test, so it is the one that overflowed and is left for
    // the next line.
    if (c > width_) {
      // Word wrap: the last blank or tab stays at the end of this line. One
      // at the line's first byte is no break point; then the line is cut
      // before the byte that overflowed. That byte is never the line's first
      // (one byte or one tab alone always fits in w), so no line is empty.
      end = (brk != std::string_view::npos && brk != begin) ? brk + 1 : i;
      break;
    }
    ++i;
  }
  pos_ = end;
  *line = text_.substr(begin, end - begin);
  return true;
}

std::size_t MLCOUNT(std::string_view t, int w) {
  LineCursor cursor(t, w);
  std::string_view line;
  std::size_t count = 0;
  while (cursor.Next(&line)) ++count;
  return count;
}

std::string FormatMemoLine(std::string_view line, int w) {
  if (!ValidWidth(w)) return std::string();
  std::string out(static_cast<std::size_t>(w), ' ');
  // Lowers the tab size to w exactly as the cursor does, so the layout matches the line breaks
  // found.
  const int tab = std::min(kMemoTabSize, w);
  const std::size_t n = line.size();
  int o = 0;
  // Stopping at o == w drops whatever lies beyond the width, including a tab that lands at or past
  // it.
  for (std::size_t i = 0; i < n && o < w; ++i) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    const bool lf_next = i + 1 < n && line[i + 1] == '\n';
    // A CR or soft break followed by LF is left out entirely: ++i here plus the loop's ++i skips
    // both bytes.
    if ((b == '\r' || b == kSoftBreak) && lf_next) {
      ++i;
      continue;
    }
    if (b == '\t') {
      // A tab writes nothing; the blanks it spans are already in out from its construction.
      o = o - (o % tab) + tab;
      continue;
    }
    out[static_cast<std::size_t>(o++)] = static_cast<char>(b);
  }
  return out;
}

std::string MEMOLINE(std::string_view t, int w, std::int64_t n) {
  if (n <= 0 || !ValidWidth(w)) return std::string();
  LineCursor cursor(t, w);
  std::string_view line;
  std::int64_t k = 0;
  while (cursor.Next(&line))
    if (++k == n) return FormatMemoLine(line, w);
  // After the loop k is the line count; "abc" at width 5 has k 1, so n 2 gives five blanks and n 3
  // gives "".
  return n == k + 1 ? std::string(static_cast<std::size_t>(w), ' ') : std::string();
}

}  // namespace folio
