#include "ui/viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/keys.h"

namespace folio {
namespace {

std::vector<std::string> Lines(std::string_view text, int width) {
  WrappedText wrapped(text, width);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < wrapped.size(); ++i) out.push_back(wrapped.Line(i));
  return out;
}

TEST(WrappedTextTest, LineEndsWrapAndTabs) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 72, {}},
      {"a\r\nb\nc", 72, {"a", "b", "c"}},
      {"a\n\nb\n", 72, {"a", "", "b"}},
      {"a\rb\r\n", 72, {"a\rb"}},  // a lone CR is a character
      {"\r\n", 72, {""}},
      // Wrapped after the last blank that keeps the line within the width.
      {"aaaa bbbb cccc", 10, {"aaaa bbbb ", "cccc"}},
      {"aaaa bbbb cccc", 9, {"aaaa bbbb ", "cccc"}},  // the breaking blank may stand one past
      {"aaaa      bbbbbb", 10, {"aaaa      ", "bbbbbb"}},
      {"abcdefghij\nk", 10, {"abcdefghij", "k"}},
      {"abcdefghij k", 10, {"abcdefghij ", "k"}},
      {"aaaa bbbb cccc\r\nd", 10, {"aaaa bbbb ", "cccc", "d"}},
      // A word longer than a line is cut; a blank in the first column is no break.
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {" abcdefg", 5, {" abcd", "efg"}},
      // Tabs go to the next multiple of 4 and are places to break.
      {"a\tb\t\tc", 72, {"a   b       c"}},
      {"abcdef\tgh", 8, {"abcdef  ", "gh"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST(WrappedTextTest, ReadmeLineOfMoreThan72WithBlanksTakesSeveralLines) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  const std::vector<std::string> lines = Lines(text, 72);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], text.substr(0, 70));  // 14 words
  for (const std::string& line : lines) EXPECT_LE(line.size(), 73u);
}

// Keeps the first visible row at every key wait.
class ViewKeys : public KeySource {
 public:
  ViewKeys(Console& con, std::vector<int> keys) : con_(con), keys_(std::move(keys)) { con.set_keys(this); }
  int WaitKey() override {
    std::string row;
    for (int c = 0; c < 8; ++c) row += static_cast<char>(con_.At(2, 1 + c).ch);
    tops.push_back(row.substr(0, row.find(' ')));
    return next_ < keys_.size() ? keys_[next_++] : kKeyEsc;
  }
  std::vector<std::string> tops;

 private:
  Console& con_;
  std::vector<int> keys_;
  std::size_t next_ = 0;
};

TEST(ViewTextTest, KeysMoveTheViewWithinTheText) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "L" + std::to_string(i) + "\n";
  Console con;
  ViewKeys keys(con, {kKeyUp, kKeyDown, kKeyPgDn, kKeyEnd, kKeyDown, kKeyPgUp, kKeyUp, kKeyHome, 'x', kKeyPgUp,
                      kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn});
  ViewText(con, text, 2, 1, 4, 10);  // three rows
  EXPECT_EQ(keys.tops, (std::vector<std::string>{"L1", "L1", "L2", "L5", "L28", "L28", "L25", "L24", "L1", "L1",
                                                 "L1", "L4", "L7", "L10", "L13"}));
}

TEST(ViewTextTest, DrawsOnlyTheWindowInTheStandardColour) {
  Console con;
  con.SetColor("GR+/R");
  ViewKeys keys(con, {});
  ViewText(con, "one\ttwo\nthree", 2, 1, 4, 10);
  for (int r = 0; r < Console::kRows; ++r)
    for (int c = 0; c < Console::kCols; ++c) {
      const bool inside = r >= 2 && r <= 4 && c >= 1 && c <= 10;
      EXPECT_EQ(con.At(r, c).attr, inside ? 0x4E : 0x07) << r << "," << c;
    }
  std::string row2, row3, row4;
  for (int c = 1; c <= 10; ++c) {
    row2 += static_cast<char>(con.At(2, c).ch);
    row3 += static_cast<char>(con.At(3, c).ch);
    row4 += static_cast<char>(con.At(4, c).ch);
  }
  EXPECT_EQ(row2, "one two   ");
  EXPECT_EQ(row3, "three     ");
  EXPECT_EQ(row4, "          ");
  EXPECT_EQ(keys.tops.size(), 1u);
}

}  // namespace
}  // namespace folio
