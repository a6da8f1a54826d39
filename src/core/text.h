// Text primitives of folio-ng: byte strings in code page 437, positions from 1,
// 0 for "not found". Every byte the program writes is built with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folio {

// A Settings value: std::nullopt is the unset value, distinct from "".
using Slot = std::optional<std::string>;

// Number of bytes of t.
std::size_t LEN(std::string_view t);
// n blanks; "" when n <= 0.
std::string SPACE(std::int64_t n);
// t repeated n times; "" when n <= 0.
std::string REPLICATE(std::string_view t, std::int64_t n);
// a..z to A..Z; every other byte unchanged.
std::string UPPER(std::string_view t);
// A..Z to a..z; every other byte unchanged.
std::string LOWER(std::string_view t);
// Position of the first s in t; 0 when absent, s empty or longer than t.
std::size_t AT(std::string_view s, std::string_view t);
// Position of the last s in t; 0 when absent, s or t empty, s longer than t.
std::size_t RAT(std::string_view s, std::string_view t);
// The "$" operator: s occurs in t; false for an empty s.
bool Contains(std::string_view s, std::string_view t);
// t from the start offset to its end (start 0 = 1; negative counts from the end).
std::string SUBSTR(std::string_view t, std::int64_t start);
// count bytes of t from the start offset; "" when count <= 0.
std::string SUBSTR(std::string_view t, std::int64_t start, std::int64_t count);
// t with every occurrence of s replaced by r, scanning left to right.
std::string STRTRAN(std::string_view t, std::string_view s, std::string_view r = {});
// A text or the unset value, as ALLTRIM and the comparisons take them: built
// from a Slot, std::nullopt, std::string, std::string_view or a literal, so
// that every mix of these calls one function. It only borrows the bytes.
class SlotView {
 public:
  SlotView(std::nullopt_t) {}
  SlotView(const Slot& v) : set_(v.has_value()) {
    if (v) text_ = *v;
  }
  SlotView(std::string_view t) : set_(true), text_(t) {}
  SlotView(const std::string& t) : set_(true), text_(t) {}
  SlotView(const char* t) : set_(true), text_(t) {}

  // False for the unset value.
  bool is_set() const { return set_; }
  // The text; "" for the unset value.
  std::string_view text() const { return text_; }

 private:
  bool set_ = false;
  std::string_view text_;
};

// The length of t without its trailing blanks (byte 32 only); fast for the
// long blank tails of fixed-width field values.
std::size_t TrimmedLength(std::string_view t);
// t without trailing blanks, then without leading blanks, tabs, CRs and LFs;
// "" for the unset value.
std::string ALLTRIM(SlotView t);
// t cut or padded on the left with blanks to exactly w bytes; "" when w <= 0.
std::string PADL(std::string_view t, std::int64_t w);
// The decimal text of v (minus sign in front), padded or cut as above.
std::string PADL(std::int64_t v, std::int64_t w);
// Decimal text of v right-aligned in 10 characters (longer numbers are not cut).
std::string STR(std::int64_t v);

// The "=" comparison: a at least as long as b and starting with b; with an
// unset value, true when both are unset.
bool Equal(SlotView a, SlotView b);
// The "!=" comparison: not "=".
bool NotEqual(SlotView a, SlotView b);
// The "==" comparison: same length, same bytes; with an unset value, true
// when both are unset.
bool ExactEqual(SlotView a, SlotView b);

// Line rules of MLCOUNT and MEMOLINE.
constexpr int kDefaultLineWidth = 79;
constexpr int kMaxLineWidth = 254;
constexpr int kMemoTabSize = 4;
constexpr unsigned char kSoftBreak = 141;

// Walks the lines of a text under the line rules (width w, tab size 4 lowered
// to w, word wrap), each line once, so that walking a whole text is linear.
class LineCursor {
 public:
  // w outside 1..254 gives no lines.
  LineCursor(std::string_view text, int w);
  // The next line's bytes, line breaks included; false when no byte is left.
  bool Next(std::string_view* line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int width_;
  int tab_;
};

// Number of lines of t; 0 for the empty text and for w outside 1..254.
std::size_t MLCOUNT(std::string_view t, int w = kDefaultLineWidth);
// Line n of t as exactly w bytes; "" for n <= 0, w outside 1..254, or n past
// the line after the last; w blanks for the line just after the last.
std::string MEMOLINE(std::string_view t, int w = kDefaultLineWidth, std::int64_t n = 1);
// One line found by LineCursor laid out in w columns as MEMOLINE does; ""
// for w outside 1..254.
std::string FormatMemoLine(std::string_view line, int w);

}  // namespace folio
