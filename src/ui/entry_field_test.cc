/*
 * Drives EntryField::Edit against a real Console at row 10, column 38 with scripted keys, then
 * checks the returned text, the ending key, the colours, the cursor and the insert-mode marker.
 * ScriptedKeys is installed as the console's key source. Each time the field waits for a key, it
 * records rows 0 and 10, the attributes of the field's 16 columns and the cursor, so a test can
 * inspect the screen as it stood before each key. Every edit must read exactly the keys it was
 * given.
 */
#include "ui/entry_field.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace folio {
namespace {

// Hands out scripted keys and notes what the screen showed at each wait.
class ScriptedKeys : public KeySource {
 public:
  // Holds a reference to the console, so the console must outlive this object. In the fixture,
  // console_ is declared before keys_ and is therefore built first.
  explicit ScriptedKeys(const Console& console) : console_(console) {}
  void Add(const std::vector<int>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  int WaitKey() override {
    // The snapshot is taken before the key is handed out, so seen()[i] shows the screen on which
    // the i-th key was pressed.
    seen_.push_back(Seen{Row(console_, 0), Row(console_, 10), Attrs(console_, 10), console_.Row(), console_.Col(),
                         console_.CursorVisible()});
    // Running out of keys is reported as a failure and answered with Esc, which ends the edit so
    // the test stops instead of asking forever.
    if (keys_.empty()) {
      ADD_FAILURE() << "the field asked for more keys than the script holds";
      return kKeyEsc;
    }
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::size_t left() const { return keys_.size(); }

  struct Seen {
    std::string row0, row10, attrs10;
    int cursor_row, cursor_col;
    bool cursor_visible;
  };
  const std::vector<Seen>& seen() const { return seen_; }

  // Raw bytes, not glyphs, so field text compares exactly as typed.
  static std::string Row(const Console& c, int row) {
    std::string s;
    for (int col = 0; col < Console::kCols; ++col) s += static_cast<char>(c.At(row, col).ch);
    return s;
  }
  // Two hex digits per cell for columns 38 to 53, the 16 positions of the default field at column
  // 38. For example, R/W gives "74" for each cell.
  static std::string Attrs(const Console& c, int row) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int col = 38; col < 54; ++col) {
      s += kHex[c.At(row, col).attr >> 4];
      s += kHex[c.At(row, col).attr & 15];
    }
    return s;
  }

 private:
  const Console& console_;
  std::deque<int> keys_;
  std::vector<Seen> seen_;
};

// The keys of typing text.
std::vector<int> Typed(std::string_view text) {
  std::vector<int> keys;
  // Iterating as unsigned char turns bytes above 127 into keys 128..255, not negative codes.
  for (unsigned char c : text) keys.push_back(c);
  return keys;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Joins two key lists so a script can mix typed text with named keys.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class EntryFieldTest : public ::testing::Test {
 protected:
  EntryFieldTest() : keys_(console_) { console_.set_keys(&keys_); }

  // Edits start at the prompt's place with the keys; every key must be used.
  EntryResult Edit(std::string_view start, const std::vector<int>& keys) {
    keys_.Add(keys);
    // Uses the fixture's field_, so the insert mode carries from one call to the next.
    EntryResult r = field_.Edit(console_, 10, 38, start);
    EXPECT_EQ(keys_.left(), 0u) << "the field ended before its last key";
    return r;
  }

  Console console_;
  ScriptedKeys keys_;
  EntryField field_;
};

TEST_F(EntryFieldTest, KeysOfTheField) {
  const std::string blank(16, ' ');
  struct Case {
    const char* what;
    std::string start;
    std::vector<int> keys;
    std::string text;
    int key;
  };
  const std::vector<Case> cases = {
      {"typed letters become upper case", blank, Typed("test.fng\r"), "TEST.FNG        ", kKeyEnter},
      {"PgUp keeps the text", blank, Typed("a") + std::vector<int>{kKeyPgUp}, "A               ", kKeyPgUp},
      {"PgDn keeps the text", blank, Typed("a") + std::vector<int>{kKeyPgDn}, "A               ", kKeyPgDn},
      {"Ctrl-W keeps the text", blank, Typed("a") + std::vector<int>{kKeyCtrlW}, "A               ", kKeyCtrlW},
      {"Ctrl-End is Ctrl-W", blank, Typed("a") + std::vector<int>{kKeyCtrlEnd}, "A               ", kKeyCtrlEnd},
      {"Esc gives the text back", "OLD", Typed("new") + std::vector<int>{kKeyEsc}, "OLD             ", kKeyEsc},
      {"Enter on the untouched field", blank, {kKeyEnter}, blank, kKeyEnter},
      {"overstrike replaces", "ABCDEF", std::vector<int>{kKeyRight} + Typed("xy\r"), "AXYDEF          ", kKeyEnter},
      {"insert shifts right", "ABCDEF", std::vector<int>{kKeyIns, kKeyRight} + Typed("xy\r"), "AXYBCDEF        ",
       kKeyEnter},
      {"insert drops the last character", "ABCDEFGHIJKLMNOP", std::vector<int>{kKeyIns} + Typed("z\r"),
       "ZABCDEFGHIJKLMNO", kKeyEnter},
      {"the last position does not end the field", blank, Typed("abcdefghijklmnopq\r"), "ABCDEFGHIJKLMNOQ",
       kKeyEnter},
      {"codes above 127 are kept as they are", blank, Typed("\x82\xb0z\r"), "\x82\xb0Z             ", kKeyEnter},
      {"Home and End", "TEST.FNG", std::vector<int>{kKeyEnd, 'x', kKeyHome, 'y', kKeyEnter}, "YEST.FNGX       ",
       kKeyEnter},
      {"End of a full field is its last position", "ABCDEFGHIJKLMNOP", std::vector<int>{kKeyEnd, 'z', kKeyEnter},
       "ABCDEFGHIJKLMNOZ", kKeyEnter},
      {"Left and Right stop at the edges",
       "AB",
       std::vector<int>{kKeyLeft, 'x'} + std::vector<int>(20, kKeyRight) + Typed("y\r"),
       "XB             Y",
       kKeyEnter},
      {"Backspace deletes left of the cursor", "ABCD", std::vector<int>{kKeyEnd, kKeyBackspace, kKeyLeft,
                                                                         kKeyBackspace, kKeyEnter},
       "AC              ", kKeyEnter},
      {"Backspace on the first position does nothing", "ABCD", std::vector<int>{kKeyBackspace, kKeyEnter},
       "ABCD            ", kKeyEnter},
      {"Del deletes under the cursor", "ABCD", std::vector<int>{kKeyRight, kKeyDel, kKeyEnter}, "ACD             ",
       kKeyEnter},
      {"Ctrl-Right and Ctrl-Left move by words", "ONE TWO THREE",
       std::vector<int>{kKeyCtrlRight, 'x', kKeyEnd, kKeyCtrlLeft, 'y', kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlLeft, 'z',
                        kKeyEnter},
       "ZNE XWO YHREE   ", kKeyEnter},
      {"Ctrl-Right past the last word stays", "ONE TWO",
       std::vector<int>{kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlRight, 'x', kKeyEnter}, "ONE XWO         ", kKeyEnter},
      {"Ctrl-T deletes the word right", "ONE TWO THREE", std::vector<int>{kKeyCtrlT, kKeyEnter}, "TWO THREE       ",
       kKeyEnter},
      {"Ctrl-T in a word keeps its left part", "ONE TWO THREE",
       std::vector<int>{kKeyCtrlRight, kKeyRight, kKeyCtrlT, kKeyEnter}, "ONE TTHREE      ", kKeyEnter},
      {"Ctrl-Y deletes to the end", "ONE TWO THREE", std::vector<int>{kKeyCtrlRight, kKeyCtrlY, kKeyEnter},
       "ONE             ", kKeyEnter},
      {"Ctrl-Backspace deletes the word left", "ONE TWO THREE",
       std::vector<int>{kKeyEnd, kKeyCtrlLeft, kKeyCtrlBackspace, 'x', kKeyEnter}, "ONE XHREE       ", kKeyEnter},
      {"Ctrl-U undoes every change", "ABC", Typed("xyz") + std::vector<int>{kKeyIns, kKeyCtrlY, kKeyCtrlU, kKeyIns,
                                                                             kKeyEnter},
       "ABC             ", kKeyEnter},
      {"keys that do nothing", "AB",
       std::vector<int>{kKeyUp, kKeyDown, kKeyTab, kKeyShiftTab, kKeyCtrlHome, 1, 0x3FF, 'c', kKeyEnter},
       "CB              ", kKeyEnter},
  };
  for (const Case& c : cases) {
    // Each case gets its own field, so an Ins in one case cannot leave the next in insert mode.
    EntryField field;  // a new field starts in overstrike mode
    keys_.Add(c.keys);
    const EntryResult r = field.Edit(console_, 10, 38, c.start);
    EXPECT_EQ(keys_.left(), 0u) << c.what;
    while (keys_.left()) keys_.WaitKey();
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.key, c.key) << c.what;
  }
}

TEST_F(EntryFieldTest, EnhancedColourWhileEditedStandardAfter) {
  // The cursor starts hidden, so the check at the end shows that Edit restored it.
  console_.SetCursor(0);
  const EntryResult r = Edit(std::string(16, ' '), Typed("ab") + std::vector<int>{kKeyEnter});
  EXPECT_EQ(r.text, "AB              ");
  const auto& seen = keys_.seen();
  // Two letters and Enter mean three waits. During them the field shows in R/W (0x74) and the
  // cursor is visible at columns 38, 39 and 40.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].attrs10, Repeat("74", 16));
  EXPECT_EQ(seen[2].row10.substr(38, 16), "AB              ");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(seen[i].cursor_visible);
    EXPECT_EQ(seen[i].cursor_row, 10);
    EXPECT_EQ(seen[i].cursor_col, 38 + i);
  }
  // After Enter the field is redrawn in its standard pair W+/BG (0x3F).
  EXPECT_EQ(ScriptedKeys::Attrs(console_, 10), Repeat("3F", 16));
  EXPECT_EQ(ScriptedKeys::Row(console_, 10).substr(38, 16), "AB              ");
  EXPECT_FALSE(console_.CursorVisible());
}

TEST_F(EntryFieldTest, InsertModeIsShownAndOutlastsTheEdit) {
  console_.MoveTo(0, 58);
  console_.Write("xxxxxxx");
  // The mode marker uses the console's standard colour, GR/B = 0x16, not the field's colours. It
  // touches only columns 60 to 62, leaving the x's on either side.
  console_.SetColor("GR/B");  // the standard colour of the setting shows the mode
  Edit("ABC", {kKeyEnter});
  EXPECT_EQ(keys_.seen()[0].row0.substr(58, 7), "xx   xx");
  EXPECT_EQ(console_.At(0, 60).attr, 0x16);

  Edit("ABC", {kKeyIns, 'x', kKeyEnter});
  EXPECT_EQ(keys_.seen()[2].row0.substr(60, 3), "Ins");
  EXPECT_TRUE(field_.insert());

  // The next prompt starts in insert mode and says so.
  console_.MoveTo(0, 60);
  console_.Write("...");
  // Insert mode carried over: y pushes ABC right to make YABC. Ins then switches to overstrike, so
  // z replaces A, giving YZBC. seen()[4] and [6] are this edit's first wait and its wait after
  // Ins.
  const EntryResult r = Edit("ABC", {'y', kKeyIns, 'z', kKeyEnter});
  EXPECT_EQ(keys_.seen()[4].row0.substr(60, 3), "Ins");
  EXPECT_EQ(keys_.seen()[6].row0.substr(60, 3), "   ");
  EXPECT_EQ(r.text, "YZBC            ");
}

}  // namespace
}  // namespace folio
