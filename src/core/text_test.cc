#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace folio {
namespace {

using namespace std::string_literals;

// Bytes outside 32..126 as \xNN, so that a failing case shows what it holds.
std::string Show(std::string_view t) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char b : t) {
    if (b >= 32 && b < 127 && b != '\\' && b != '"') {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out + "\"";
}

std::vector<std::string> Lines(std::string_view t, int w) {
  std::vector<std::string> lines;
  LineCursor cursor(t, w);
  std::string_view line;
  while (cursor.Next(&line)) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> Shown(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(Show(l));
  return out;
}

TEST(TextTest, CaseChangesOnlyTouchAsciiLetters) {
  EXPECT_EQ(UPPER("abz AZ{`@[\x84\x94\xFF"s), "ABZ AZ{`@[\x84\x94\xFF"s);
  EXPECT_EQ(LOWER("ABZ az{`@[\x8E\x99\0"s), "abz az{`@[\x8E\x99\0"s);
  EXPECT_EQ(SPACE(3), "   ");
  EXPECT_EQ(SPACE(0), "");
  EXPECT_EQ(SPACE(-2), "");
  EXPECT_EQ(REPLICATE("ab", 3), "ababab");
  EXPECT_EQ(REPLICATE("ab", -1), "");
  EXPECT_EQ(LEN("a\0b"s), 3u);
}

TEST(TextTest, SearchesGivePositionsFromOneAndZeroWhenNotFound) {
  struct Case {
    std::string s, t;
    std::size_t at, rat;
  };
  const Case cases[] = {
      {"B", "ABCB", 2, 4},
      {"AB", "ABAB", 1, 3},
      {"", "ABC", 0, 0},          // the empty text is never found
      {"A", "", 0, 0},
      {"", "", 0, 0},
      {"ABCD", "ABC", 0, 0},      // longer than the text
      {"x", "ABC", 0, 0},
      {"b", "ABC", 0, 0},         // case-sensitive
      {"\0"s, "a\0b\0"s, 2, 4},   // NUL is an ordinary byte
      {"\xFF", "\x80\xFF\x80", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.s) + " in " + Show(c.t));
    EXPECT_EQ(AT(c.s, c.t), c.at);
    EXPECT_EQ(RAT(c.s, c.t), c.rat);
    EXPECT_EQ(Contains(c.s, c.t), c.at != 0);
  }
}

TEST(TextTest, SubstrStartOffsets) {
  constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::string t;
    std::int64_t start;
    std::int64_t count;  // kAll: SUBSTR(t, start)
    std::string want;
  };
  const Case cases[] = {
      {"ABC", 0, kAll, "ABC"},   // start 0 is start 1
      {"ABC", 1, kAll, "ABC"},
      {"ABC", 2, kAll, "BC"},
      {"ABC", 3, kAll, "C"},
      {"ABC", 4, kAll, ""},      // behind the end
      {"ABC", 99, kAll, ""},
      {"ABC", -1, kAll, "C"},    // counted from the end
      {"ABC", -2, kAll, "BC"},
      {"ABC", -3, kAll, "ABC"},  // -start not less than the length: whole text
      {"ABC", -5, kAll, "ABC"},
      {"ABC", kMin, kAll, "ABC"},
      {"", 0, kAll, ""},
      {"", -1, kAll, ""},
      {"ABC", 2, 0, ""},
      {"ABC", 2, -1, ""},
      {"ABC", 2, 1, "B"},
      {"ABC", 2, 10, "BC"},      // fewer when the text ends before
      {"ABC", 0, 2, "AB"},
      {"ABC", -2, 1, "B"},
      {"ABC", -9, 2, "AB"},
      {"ABC", 4, 2, ""},
      {"a\0\xFF\x80z"s, 2, 3, "\0\xFF\x80"s},
      {"a\0\xFF\x80z"s, -2, kAll, "\x80z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t) + " from " + std::to_string(c.start) + " count " + std::to_string(c.count));
    EXPECT_EQ(Show(c.count == kAll ? SUBSTR(c.t, c.start) : SUBSTR(c.t, c.start, c.count)), Show(c.want));
  }
}

TEST(TextTest, StrtranScansLeftToRightWithoutOverlapOrRescan) {
  struct Case {
    std::string t, s, r, want;
  };
  const Case cases[] = {
      {"AAA", "AA", "B", "BA"},
      {"AAAA", "AA", "B", "BB"},
      {"a;b;;c;", ";", "", "abc"},
      {"aXa", "a", "aa", "aaXaa"},   // the replacement is not searched again
      {"ABA", "A", "BA", "BABBA"},
      {"", "A", "B", ""},
      {"abc", "abcd", "x", "abc"},
      {"FUNCTION Foo", "FUNCTION ", "", "Foo"},
      {"\0a\0"s, "\0"s, "-", "-a-"},
      {"\xCD\xCD\xCD", "\xCD", "=", "==="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t) + " " + Show(c.s) + " -> " + Show(c.r));
    EXPECT_EQ(Show(STRTRAN(c.t, c.s, c.r)), Show(c.want));
  }
  EXPECT_EQ(STRTRAN("a;b;", ";"), "ab");
}

TEST(TextTest, AlltrimTrimsBlanksAtTheEndButBlanksTabsCrLfAtTheStart) {
  struct Case {
    std::string t, want;
  };
  const Case cases[] = {
      {"\t x \t", "x \t"},          // a tab at the end stays, with the blank before it
      {"  x  ", "x"},
      {"x \t  ", "x \t"},
      {"   ", ""},
      {" \t\r\n \t", ""},          // only blanks, tabs, CRs and LFs
      {"\r\nabc", "abc"},
      {"abc\r\n", "abc\r\n"},
      {"", ""},
      {"\0 x"s, "\0 x"s},          // NUL is not trimmed
      {" x\0 "s, "x\0"s},
      {"\xFFx\xFF", "\xFFx\xFF"},  // nor is byte 255
      {"\x1A x", "\x1A x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t));
    EXPECT_EQ(Show(ALLTRIM(c.t)), Show(c.want));
    EXPECT_EQ(Show(ALLTRIM(Slot(c.t))), Show(c.want));
  }
  EXPECT_EQ(ALLTRIM(Slot()), "");
  EXPECT_EQ(ALLTRIM(std::nullopt), "");
  EXPECT_EQ(ALLTRIM("  literal "), "literal");
}

TEST(TextTest, PadlCutsOrPadsOnTheLeft) {
  EXPECT_EQ(PADL(7, 3), "  7");
  EXPECT_EQ(PADL(1234567, 6), "123456");  // the first six digits
  EXPECT_EQ(PADL(-5, 4), "  -5");
  EXPECT_EQ(PADL(-1234, 3), "-12");
  EXPECT_EQ(PADL(0, 1), "0");
  EXPECT_EQ(PADL(7, 0), "");
  EXPECT_EQ(PADL(7, -1), "");
  EXPECT_EQ(PADL("ab", 4), "  ab");
  EXPECT_EQ(PADL("abcdef", 4), "abcd");
  EXPECT_EQ(PADL("", 2), "  ");
  EXPECT_EQ(PADL("abc", 0), "");
  EXPECT_EQ(Show(PADL("\0\xFF"s, 3)), Show(" \0\xFF"s));
}

TEST(TextTest, StrRightAlignsInTenCharacters) {
  EXPECT_EQ(STR(42), "        42");
  EXPECT_EQ(STR(0), "         0");
  EXPECT_EQ(STR(-7), "        -7");
  EXPECT_EQ(STR(1234567890), "1234567890");
  EXPECT_EQ(STR(12345678901), "12345678901");
  EXPECT_EQ(ALLTRIM(STR(31)), "31");
}

TEST(TextTest, ComparisonsOfTextsAndUnsetValues) {
  const Slot unset;
  struct Case {
    Slot a, b;
    bool eq, exact;
  };
  const Case cases[] = {
      {"ABC", "AB", true, false},
      {"AB", "ABC", false, false},
      {"ABC", "", true, false},      // any text "=" the empty text
      {"", "", true, true},
      {"", "A", false, false},
      {"ABC", "ABC", true, true},
      {"ABC", "ABC ", false, false},  // blanks count
      {"ABC ", "ABC", true, false},
      {"abc", "ABC", false, false},
      {"a\0b"s, "a\0c"s, false, false},
      {"a\0bc"s, "a\0b"s, true, false},
      {"\xFF\x80", "\xFF", true, false},
      {unset, "ABC", false, false},
      {unset, "", false, false},      // the unset value is not the empty text
      {"", unset, false, false},
      {"ABC", unset, false, false},
      {unset, unset, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.a ? Show(*c.a) : "unset") + " vs " + (c.b ? Show(*c.b) : "unset"));
    EXPECT_EQ(Equal(c.a, c.b), c.eq);
    EXPECT_EQ(NotEqual(c.a, c.b), !c.eq);
    EXPECT_EQ(ExactEqual(c.a, c.b), c.exact);
    if (c.a && c.b) {
      EXPECT_EQ(Equal(std::string_view(*c.a), std::string_view(*c.b)), c.eq);
      EXPECT_EQ(ExactEqual(*c.a, *c.b), c.exact);
    }
  }
  // Every mix of argument kinds calls the same comparison.
  EXPECT_TRUE(Equal("ABC", "AB"));
  EXPECT_TRUE(NotEqual(unset, "ABC"));
  EXPECT_TRUE(NotEqual(std::nullopt, std::string("ABC")));
  EXPECT_TRUE(ExactEqual(std::nullopt, unset));
}

TEST(TextTest, LinesCutUnderTheLineRules) {
  struct Case {
    int w;
    std::string t;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {5, "", {}},
      {5, "abcde", {"abcde"}},
      {5, "abcdefgh", {"abcde", "fgh"}},               // no blank: cut at the width
      {5, "ab cdefg", {"ab ", "cdefg"}},                // the blank stays at the end
      {5, "abcde fg", {"abcde ", "fg"}},                // the blank that overflows too
      {5, "a b c d e", {"a b c ", "d e"}},
      {5, " abcdefg", {" abcd", "efg"}},                // a blank at the first byte is no break point
      {5, "  abcdef", {"  ", "abcde", "f"}},
      {5, "abc\tdef", {"abc\t", "def"}},                // tab to column 4, e overflows
      {6, "abcde\tx", {"abcde\t", "x"}},                // the tab itself overflows
      {5, "\tabcdef", {"\ta", "bcdef"}},                // a tab at the first byte is no break point
      {3, "a\tb", {"a\t", "b"}},                        // tab size lowered to 3
      {2, "\t\tx", {"\t\t", "x"}},
      {1, "a b", {"a ", "b"}},
      {1, "ab", {"a", "b"}},
      {5, "abcde\r\nfg", {"abcde\r\n", "fg"}},          // exactly w, then a hard break
      {5, "ab\r\n", {"ab\r\n"}},                        // no empty line after the last break
      {5, "ab\r\n\r\ncd", {"ab\r\n", "\r\n", "cd"}},    // two breaks enclose an empty line
      {5, "\r\n", {"\r\n"}},
      {5, "abcde \r\nx", {"abcde ", "\r\n", "x"}},      // the blank wraps before the break
      {5, "ab\rcdef", {"ab\rcd", "ef"}},                // a lone CR takes a column
      {5, "ab\ncdef", {"ab\ncd", "ef"}},                // so does a lone LF
      {5, "a\n\rbc", {"a\n\rbc"}},
      {5, "abc\x8D\ndefg", {"abc\x8D\nde", "fg"}},      // a soft break takes no column
      {5, "ab \x8D\ncdef", {"ab ", "\x8D\ncdef"}},
      {5, "ab\x8D\n\r\ncd", {"ab\x8D\n\r\n", "cd"}},
      {5, "ab\x8D" "cdef", {"ab\x8D" "cd", "ef"}},      // a lone 141 is an ordinary byte
      {5, "ab\x8D", {"ab\x8D"}},
      {5, "a\x8D\r\nb", {"a\x8D\r\n", "b"}},
      {5, "a\r\x8D\nbcd", {"a\r\x8D\nbcd"}},            // CR, then a soft break
      {3, "\0\0\0\0"s, {"\0\0\0"s, "\0"s}},
      {3, "\xFF\xFE \xB0", {"\xFF\xFE ", "\xB0"}},
      {3, "\x1A\x1A\x1A\x1A", {"\x1A\x1A\x1A", "\x1A"}},
      {0, "abc", {}},
      {255, "abc", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t) + " width " + std::to_string(c.w));
    EXPECT_EQ(Shown(Lines(c.t, c.w)), Shown(c.lines));
    EXPECT_EQ(MLCOUNT(c.t, c.w), c.lines.size());
  }
}

TEST(TextTest, MlcountWithTheDefaultWidth) {
  EXPECT_EQ(MLCOUNT(""), 0u);
  EXPECT_EQ(MLCOUNT(std::string(79, 'x')), 1u);
  EXPECT_EQ(MLCOUNT(std::string(80, 'x')), 2u);
  const std::string sixty_blank_24 = std::string(60, 'x') + " " + std::string(24, 'y');
  EXPECT_EQ(MLCOUNT(sixty_blank_24), 2u);
  EXPECT_EQ(MEMOLINE(sixty_blank_24, 79, 1), std::string(60, 'x') + std::string(19, ' '));
  EXPECT_EQ(MEMOLINE(sixty_blank_24, 79, 2), std::string(24, 'y') + std::string(55, ' '));
  EXPECT_EQ(MEMOLINE(std::string(80, 'x'), 79, 2), "x" + std::string(78, ' '));
  EXPECT_EQ(MLCOUNT(std::string(79, 'x') + "\r\n"), 1u);
  EXPECT_EQ(MLCOUNT(std::string(254, 'x'), 254), 1u);
  EXPECT_EQ(MLCOUNT(std::string(255, 'x'), 254), 2u);
}

TEST(TextTest, MemolineLaysOutOneLineInExactlyWColumns) {
  struct Case {
    std::string t;
    int w;
    std::int64_t n;
    std::string want;
  };
  const Case cases[] = {
      {"abc", 79, 1, "abc" + std::string(76, ' ')},
      {"ab\tdefg", 79, 1, "ab  defg" + std::string(71, ' ')},  // the tab fills to column 4
      {"ab\r\ncd", 5, 1, "ab   "},                             // breaks are left out
      {"ab\r\ncd", 5, 2, "cd   "},
      {"abc\x8D\ndefg", 5, 1, "abcde"},
      {"ab\x8D" "c", 5, 1, "ab\x8D" "c "},                     // a lone 141 stays
      {"a\rb\nc", 6, 1, "a\rb\nc "},                           // so do a lone CR and LF
      {"abc\tdef", 5, 1, "abc  "},                             // tab at the wrap point
      {"abcde\tx", 6, 1, "abcde "},
      {"\tabcdef", 5, 1, "    a"},
      {"a\tb", 3, 1, "a  "},
      {"\t\tx", 2, 1, "  "},
      {" abcdefg", 5, 1, " abcd"},
      {"\0a\0"s, 4, 1, "\0a\0 "s},
      {"\xB0\xFF\x80", 3, 1, "\xB0\xFF\x80"},
      {"abc", 5, 2, "     "},                                 // just after the last line
      {"abc", 5, 3, ""},
      {"", 5, 1, "     "},
      {"", 5, 2, ""},
      {"ab\r\n", 4, 2, "    "},
      {"abc", 5, 0, ""},
      {"abc", 5, -1, ""},
      {"abc", 0, 1, ""},
      {"abc", 255, 1, ""},
      {"abc", -3, 1, ""},
      {"abc", 1, 3, "c"},
      {"abc", 254, 1, "abc" + std::string(251, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.t) + " width " + std::to_string(c.w) + " line " + std::to_string(c.n));
    EXPECT_EQ(Show(MEMOLINE(c.t, c.w, c.n)), Show(c.want));
  }
  EXPECT_EQ(MEMOLINE("abc"), "abc" + std::string(76, ' '));
}

TEST(TextTest, FormatMemoLineDropsWhatLiesBeyondTheWidth) {
  EXPECT_EQ(FormatMemoLine("abcdef", 4), "abcd");
  EXPECT_EQ(FormatMemoLine("abc\tdef", 4), "abc ");
  EXPECT_EQ(FormatMemoLine("abc", 0), "");
}

// The blank tail of field values is skipped many bytes at a time: every
// length around those steps, with and without a blank or other byte inside.
TEST(TextTest, TrimmedLengthAcrossBlockEdges) {
  for (std::size_t text = 0; text <= 40; ++text) {
    for (std::size_t tail = 0; tail <= 70; ++tail) {
      std::string t = std::string(text, 'x') + std::string(tail, ' ');
      if (text > 2) t[1] = ' ';
      EXPECT_EQ(TrimmedLength(t), text) << text << " + " << tail;
    }
  }
  EXPECT_EQ(TrimmedLength(std::string(300, ' ') + "\t"), 301u);  // only byte 32 is a blank
}

}  // namespace
}  // namespace folio
