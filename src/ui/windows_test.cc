/*
 * Tests the text-mode window routines against an in-memory 80x25 Console, checking each cell by
 * glyph and attribute byte. Span and CellsWith read the screen back, and Rect and Join build the
 * expected cell lists so a whole shadow or fill can be compared in one assertion. LookingKeys and
 * ToneLog attach to the console's key and tone hooks, so a test can look at the screen at the
 * moment a routine blocks on a key or sounds a tone. Modal routines are checked twice: while they
 * wait, and after they return, when the screen must equal the region saved beforehand.
 */
#include "ui/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/rv_default.h"
#include "ui/keys.h"

namespace folio {
namespace {

// The glyphs of cols [from, to] on the row.
std::string Span(const Console& con, int row, int from, int to) {
  std::string out;
  // Each cell byte goes through Cp437Glyph, which is why expected strings can contain box-drawing
  // characters directly.
  for (int c = from; c <= to; ++c) out += Cp437Glyph(con.At(row, c).ch);
  return out;
}

// The cells of the screen whose attribute is attr, as "row,col" in reading order.
std::vector<std::pair<int, int>> CellsWith(const Console& con, unsigned char attr) {
  std::vector<std::pair<int, int>> out;
  for (int r = 0; r < Console::kRows; ++r)
    for (int c = 0; c < Console::kCols; ++c)
      if (con.At(r, c).attr == attr) out.emplace_back(r, c);
  return out;
}

// The cells of the rectangle, in reading order.
std::vector<std::pair<int, int>> Rect(int top, int left, int bottom, int right) {
  std::vector<std::pair<int, int>> out;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) out.emplace_back(r, c);
  return out;
}

// Sorting pairs orders them by row, then column, which is the order CellsWith produces, so a right
// shadow and a bottom shadow can be compared as one list.
std::vector<std::pair<int, int>> Join(std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

// A screen full of letters in 07, so that every change shows.
void Fill(Console& con) {
  for (int r = 0; r < Console::kRows; ++r) {
    con.MoveTo(r, 0);
    std::string row;
    // The letter at (r, c) is 'a' + (r + c) % 26; for example row 2, column 3 holds 'f', which
    // WithoutTheWindowOnlyTheContent relies on.
    for (int c = 0; c < Console::kCols; ++c) row += static_cast<char>('a' + (r + c) % 26);
    // Every cell ends up with attribute 0x07, so any other attribute in a later check marks a cell
    // that a routine touched.
    con.Write(row, "W/N");
  }
}

// Answers each key wait with the next key (then Esc) after calling look.
class LookingKeys : public KeySource {
 public:
  LookingKeys(Console& con, std::function<void()> look, std::vector<int> keys = {})
      : look_(std::move(look)), keys_(std::move(keys)) {
    // Registration happens in the constructor, so the object must live as long as the routine that
    // reads keys. ErrorTest builds a second one to supply keys for its second call.
    con.set_keys(this);
  }
  int WaitKey() override {
    ++waits;
    // look_ runs before the key is returned, so its checks see the screen while the routine is
    // still blocked. Once the list is used up, every further wait gets kKeyEsc.
    look_();
    return next_ < keys_.size() ? keys_[next_++] : kKeyEsc;
  }
  int waits = 0;

 private:
  std::function<void()> look_;
  std::vector<int> keys_;
  std::size_t next_ = 0;
};

class ToneLog : public ToneDevice {
 public:
  // look_ runs before the tone is logged, which lets a test check the screen as it is when the
  // tone sounds.
  explicit ToneLog(Console& con, std::function<void()> look = [] {}) : look_(std::move(look)) { con.set_tone(this); }
  void Tone(int hertz, int ticks) override {
    look_();
    tones.emplace_back(hertz, ticks);
  }
  std::vector<std::pair<int, int>> tones;

 private:
  std::function<void()> look_;
};

TEST(RegionBufferTest, ReplattrAndDelattr) {
  const std::string a07("A\x07", 2);
  // The strings are character and attribute byte pairs. 264 gives 0x08 because only the low byte
  // of the attribute is kept (264 = 256 + 8).
  EXPECT_EQ(REPLATTR(a07, 8), std::string("A\x08", 2));
  EXPECT_EQ(REPLATTR(a07, 264), std::string("A\x08", 2));
  EXPECT_EQ(REPLATTR(a07), std::string("A\0", 2));
  EXPECT_EQ(REPLATTR(std::string("A\x07" "B\x17", 4), 0xB4), std::string("A\xB4" "B\xB4", 4));
  EXPECT_EQ(REPLATTR("", 8), "");
  // A trailing byte with no attribute is kept unchanged here, but DELATTR below drops it.
  EXPECT_EQ(REPLATTR(std::string("A\x07" "B", 3), 8), std::string("A\x08" "B", 3));

  EXPECT_EQ(DELATTR(std::string("A\x07" "B\x07", 4)), "AB");
  EXPECT_EQ(DELATTR(std::string("A\x07" "B", 3)), "A");
  EXPECT_EQ(DELATTR(""), "");
}

TEST(RvDefaultTest, OnlyAMissingValueGetsTheDefault) {
  // Only an empty optional takes the default. Zero, an empty string and false count as present
  // values.
  EXPECT_EQ(RV_DEFAULT(std::optional<int>(), 5), 5);
  EXPECT_EQ(RV_DEFAULT(std::optional<int>(0), 5), 0);
  EXPECT_EQ(RV_DEFAULT(std::optional<std::string>(""), "5"), "");
  EXPECT_EQ(RV_DEFAULT(std::optional<bool>(false), true), false);
  EXPECT_EQ(RV_DEFAULT(std::optional<std::string_view>(), "W/W"), "W/W");
}

TEST(ShadowTest, OneRowBelowTwoColumnsRightNarrowedAtTheEdges) {
  struct Case {
    int top, left, bottom, right;
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      // The title box of the splash screen.
      {1, 14, 3, 62, Join(Rect(2, 63, 4, 64), Rect(4, 16, 4, 62))},
      // One column left beside the box, then none.
      {5, 10, 8, 78, Join(Rect(6, 79, 9, 79), Rect(9, 12, 9, 78))},
      {5, 10, 8, 79, Rect(9, 12, 9, 79)},
      // On the last row: no bottom shadow, the right shadow ends on row 24.
      {20, 10, 24, 40, Rect(21, 41, 24, 42)},
      {20, 10, 24, 79, {}},
  };
  for (const Case& c : cases) {
    Console con;
    Fill(con);
    const std::string chars = [&] {
      std::string s;
      for (int r = 0; r < 25; ++r) s += Span(con, r, 0, 79);
      return s;
    }();
    // Only attributes change, to 0x08 by default; the check after the call confirms the characters
    // are untouched.
    SHADOW(con, c.top, c.left, c.bottom, c.right);
    EXPECT_EQ(CellsWith(con, 0x08), c.cells) << c.top << "," << c.left << "," << c.bottom << "," << c.right;
    std::string after;
    for (int r = 0; r < 25; ++r) after += Span(con, r, 0, 79);
    EXPECT_EQ(after, chars) << "the characters under a shadow stay";
  }
  Console con;
  // A fifth argument replaces the shadow attribute.
  SHADOW(con, 1, 14, 3, 62, 0x0F);
  EXPECT_EQ(con.At(2, 63).attr, 0x0F);
}

TEST(Col2NumTest, FirstTextContainingTheName) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {
      {"N+", 8}, {"n+", 8}, {"+", 8},   {"BG+", 11}, {"bg", 3},  {"", 0},    {"X", 0},    {"GB", 0},
      {"BR", 0}, {"R*", 0}, {"N", 0},   {"B", 1},    {"G", 2},   {"R", 4},   {"RB", 5},   {"GR", 6},
      {"W", 7},  {"B+", 9}, {"G+", 10}, {"R+", 12},  {"RB+", 13}, {"GR+", 14}, {"W+", 15}, {"w+", 15},
  };
  for (const Case& c : cases) EXPECT_EQ(RV_COL2NUM(c.name), c.number) << c.name;
}

TEST(FillTest, FillareAndFillboxPutTheColourBackAndMove) {
  Console con;
  Fill(con);
  con.SetColor("GR+/R,B/W");
  // Called with no argument, SetColor returns the current setting. It is saved so the checks can
  // confirm that each fill restores it.
  const std::string colour = con.SetColor();
  RV_FILLARE(con, 3, 4, 5, 6, "BG/BG");
  // BG/BG is attribute 0x33: background 3 in the high nibble and foreground 3 in the low one. The
  // inclusive rectangle 3..5 by 4..6 becomes spaces, and the cursor ends at its top-left corner.
  EXPECT_EQ(CellsWith(con, 0x33), Rect(3, 4, 5, 6));
  EXPECT_EQ(con.At(3, 4).ch, ' ');
  EXPECT_EQ(con.Row(), 3);
  EXPECT_EQ(con.Col(), 4);
  EXPECT_EQ(con.SetColor(), colour);

  RV_FILLARE(con, 10, 10, 10, 12);  // the current setting's standard colour
  // With no colour given, the fill uses the standard colour of "GR+/R", which is 0x4E: red (4)
  // background, yellow (14) foreground.
  EXPECT_EQ(CellsWith(con, 0x4E), Rect(10, 10, 10, 12));

  // Box 12,14,14,62 has only row 13, columns 15-61, inside the frame, and the cursor goes to
  // 13,15.
  RV_FILLBOX(con, 12, 14, 14, 62, "BG/BG");  // the inside only
  EXPECT_EQ(CellsWith(con, 0x33), Join(Rect(3, 4, 5, 6), Rect(13, 15, 13, 61)));
  EXPECT_EQ(con.Row(), 13);
  EXPECT_EQ(con.Col(), 15);
  EXPECT_EQ(con.SetColor(), colour);

  RV_FILLBOX(con, 20, 0, 20, 79, "B/B");  // one row has no inside
  EXPECT_TRUE(CellsWith(con, 0x11).empty());

  // With no arguments, all 2000 cells become W/W (0x77) and the cursor returns to 0,0.
  RV_FILLBOX(con);
  EXPECT_EQ(CellsWith(con, 0x77).size(), 25u * 80);
  EXPECT_EQ(con.Row(), 0);
  EXPECT_EQ(con.Col(), 0);
}

TEST(DispBoxTest, MarginTitleAndShadow) {
  {
    Console con;
    RV_DISPBOX(con, 2, 10, 6, 30, "B/B", 2, "W/B", 0, "Hi", "R/W", "[]");
    // The frame spans columns 11-29 (19 cells). The 4-cell "[Hi]" starts 7 cells in, at column 18,
    // and its brackets take the title colour R/W (0x74).
    EXPECT_EQ(Span(con, 2, 10, 30), "╔═══════" "[Hi]" "════════╗");
    EXPECT_EQ(con.At(2, 18).attr, 0x74);
    EXPECT_EQ(CellsWith(con, 0x11), Rect(3, 11, 5, 29));
    EXPECT_EQ(CellsWith(con, 0x08), Join(Rect(3, 31, 7, 32), Rect(7, 12, 7, 30)));
  }
  {
    Console con;
    RV_DISPBOX(con, 2, 10, 6, 30, "B/B", 1, "W/B", 1, "Hi", "R/W");
    EXPECT_EQ(Span(con, 1, 18, 21), " Hi ");  // on the row above the frame
    EXPECT_EQ(con.At(1, 19).attr, 0x74);
    EXPECT_EQ(Span(con, 2, 10, 12), "┌──");
    // Filled area: rows 1 to 7, columns 8 to 32, less the frame and the title.
    EXPECT_EQ(CellsWith(con, 0x11).size(), 7u * 25 - 4 - (2 * 21 + 2 * 3));
    EXPECT_EQ(con.At(1, 8).attr, 0x11);
    EXPECT_EQ(con.At(7, 32).attr, 0x11);
    // The shadow follows the margin area: rows 2-8 at columns 33-34, and row 8 from column 9.
    EXPECT_EQ(CellsWith(con, 0x08), Join(Rect(2, 33, 8, 34), Rect(8, 9, 8, 32)));
  }
  {
    Console con;
    RV_DISPBOX(con, 2, 10, 6, 30, "B/B", 1, "W/B", 0, std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_TRUE(CellsWith(con, 0x08).empty());
    // The last argument sets the shadow colour; W+ is 0x0F.
    RV_DISPBOX(con, 10, 10, 12, 30, "B/B", 1, "W/B", 0, std::nullopt, std::nullopt, std::nullopt, true, "W+");
    EXPECT_EQ(CellsWith(con, 0x0F), Join(Rect(11, 31, 13, 32), Rect(13, 12, 13, 30)));
  }
  {
    Console con;
    con.SetColor("GR+/R");
    RV_DISPBOX(con);  // the whole screen: white fill, double frame in W/N
    EXPECT_EQ(Span(con, 0, 0, 1), "╔═");
    EXPECT_EQ(Span(con, 24, 78, 79), "═╝");
    EXPECT_EQ(con.At(12, 40).attr, 0x77);
    EXPECT_EQ(con.At(0, 0).attr, 0x07);
    // The full-screen box does not alter the console's own standard colour.
    EXPECT_EQ(con.StandardAttr(), 0x4E);
  }
}

TEST(CenterTest, Positions) {
  struct Case {
    WindowText value;
    std::optional<int> row, left, right;
    int at_row, at_col;
  } cases[] = {
      {"FINISHED !!!", 8, 14, 62, 8, 32},
      {"Creating FOLIO.DBF", 8, 14, 62, 8, 29},
      {std::string(49, 'x'), 8, 14, 62, 8, 14},
      {5, std::nullopt, std::nullopt, std::nullopt, 12, 39},
      {-12, 3, 0, 9, 3, 3},
      {std::string(78, 'x'), 8, 14, 62, 8, 0},  // -0.5 truncated toward zero
  };
  for (const Case& c : cases) {
    Console con;
    RV_CENTER(con, c.value, c.row, c.left, c.right);
    const std::string& text = c.value.text();
    EXPECT_EQ(Span(con, c.at_row, c.at_col, c.at_col + static_cast<int>(text.size()) - 1), text) << text;
    EXPECT_EQ(con.Row(), c.at_row);
    // The cursor is left just past the last character written.
    EXPECT_EQ(con.Col(), c.at_col + static_cast<int>(text.size()));
  }
  Console con;
  RV_CENTER(con, "");
  EXPECT_EQ(con.Row(), 12);
  EXPECT_EQ(con.Col(), 40);
  // (77 - 79) / 2 = -1, so nothing is written; the fresh screen stays all spaces in 0x07.
  RV_CENTER(con, std::string(79, 'x'), 8, 14, 62);  // starts at column -1: not shown
  EXPECT_TRUE(CellsWith(con, 0x07).size() == 25u * 80);
  EXPECT_EQ(Span(con, 8, 0, 79), std::string(80, ' '));
}

TEST(FitTest, CentresTextsNumbersAndLinesInTheBox) {
  {
    Console con;
    RV_FIT(con, "abc", 7, 15, 14, 62, "W/N");
    EXPECT_EQ(Span(con, 10, 37, 39), "abc");
    RV_FIT(con, std::vector<std::string>{"first", "2", "third line"}, 7, 15, 14, 62, "R/N");
    EXPECT_EQ(Span(con, 9, 36, 40), "first");
    EXPECT_EQ(Span(con, 10, 38, 38), "2");
    // Lines start at column (left + right - n) / 2: "third line" gives (77 - 10) / 2 = 33. The
    // first row is (top + bottom + 1 - lines) / 2: (22 - 3) / 2 = 9.
    EXPECT_EQ(Span(con, 11, 33, 42), "third line");
    EXPECT_EQ(con.At(11, 33).attr, 0x04);
  }
  {
    Console con;
    // Rows (0 + 4 + 1 - 1) / 2 = 2 and columns (0 + 9 - 4) / 2 = 2.
    RV_FIT(con, 1234, 0, 0, 4, 9);  // default colour W/W
    EXPECT_EQ(Span(con, 2, 2, 5), "1234");
    EXPECT_EQ(con.At(2, 2).attr, 0x77);
  }
  {
    Console con;
    const std::string before = con.ToString();
    RV_FIT(con, WindowText(), 7, 15, 14, 62);
    // An empty WindowText leaves the screen exactly as it was.
    EXPECT_EQ(con.ToString(), before);
  }
}

TEST(MessTest, TextWindowSizedToItsContent) {
  Console con;
  Fill(con);
  const std::string screen = con.SaveRegion();
  std::string inside;
  LookingKeys keys(con, [&] {
    EXPECT_EQ(Span(con, 2, 3, 9), "╔═════╗");
    EXPECT_EQ(Span(con, 3, 3, 9), "║hello║");
    EXPECT_EQ(Span(con, 4, 3, 9), "╚═════╝");
    EXPECT_EQ(con.At(3, 4).attr, 0x07);  // text in W/N over the white fill
    // The window is frame plus content, so it spans 2,3 to 4,9, and its shadow follows the same
    // rule SHADOW uses.
    EXPECT_EQ(CellsWith(con, 0x08), Join(Rect(3, 10, 5, 11), Rect(5, 5, 5, 9)));
  }, {'q'});
  // RV_MESS returns the key that ends the wait, and afterwards the saved screen is back.
  EXPECT_EQ(RV_MESS(con, "hello", 2, 3), 'q');
  EXPECT_EQ(keys.waits, 1);
  EXPECT_EQ(con.SaveRegion(), screen);
}

TEST(MessTest, ListWindowSizedToTheWidestLine) {
  Console con;
  LookingKeys keys(con, [&] {
    EXPECT_EQ(Span(con, 0, 0, 5), "╔════╗");
    // The window takes the width of the widest line, and shorter lines are centred in it.
    EXPECT_EQ(Span(con, 1, 0, 5), "║ ab ║");
    EXPECT_EQ(Span(con, 2, 0, 5), "║cdef║");
    EXPECT_EQ(Span(con, 3, 0, 5), "╚════╝");
    EXPECT_EQ(CellsWith(con, 0x08), Join(Rect(1, 6, 4, 7), Rect(4, 2, 4, 5)));
  });
  EXPECT_EQ(RV_MESS(con, {"ab", "cdef"}), kKeyEsc);
  EXPECT_EQ(keys.waits, 1);
}

TEST(MessTest, WithoutTheWindowOnlyTheContent) {
  Console con;
  Fill(con);
  const std::string screen = con.SaveRegion();
  LookingKeys keys(con, [&] {
    // With the window turned off, only the text is written, at row 3 column 4, over the existing
    // letters.
    EXPECT_EQ(Span(con, 2, 3, 9), "fghijkl");  // no frame drawn
    EXPECT_EQ(Span(con, 3, 3, 9), "ghellom");
    EXPECT_TRUE(CellsWith(con, 0x08).empty());
  });
  RV_MESS(con, "hello", 2, 3, std::nullopt, std::nullopt, "W/N", false);
  EXPECT_EQ(keys.waits, 1);
  EXPECT_EQ(con.SaveRegion(), screen);
}

TEST(MessTest, ContentOfAnotherKindTakesTheWholeScreen) {
  Console con;
  LookingKeys keys(con, [&] {
    EXPECT_EQ(Span(con, 0, 0, 1), "╔═");
    EXPECT_EQ(Span(con, 24, 78, 79), "═╝");
  });
  // Content of another kind gets a frame around the whole screen.
  RV_MESS(con, WindowText());
  EXPECT_EQ(keys.waits, 1);
}

TEST(ErrorTest, BeepsFirstShowsTheNumberAndPutsEverythingBack) {
  Console con;
  Fill(con);
  con.SetCursor(1);
  const std::string screen = con.SaveRegion();
  bool box_seen = false;
  ToneLog tones(con, [&] { EXPECT_EQ(con.SaveRegion(), screen) << "the tone comes before the box"; });
  LookingKeys keys(con, [&] {
    box_seen = true;
    // The number is right-aligned in three places, in attribute 0xB4, and the cell to its left is
    // 0x00.
    EXPECT_EQ(Span(con, 5, 31, 45), " Error No.   1 ");
    EXPECT_EQ(con.At(5, 31).attr, 0xB4);
    EXPECT_EQ(con.At(5, 30).attr, 0x00);
    EXPECT_EQ(Span(con, 10, 25, 50), "TEST.FNG doesn't exist !!!");
    EXPECT_EQ(con.At(10, 25).attr, 0x04);
    // The cursor stays hidden while the error waits.
    EXPECT_FALSE(con.CursorVisible());
  });
  RV_ERROR(con, 1, "TEST.FNG doesn't exist !!!");
  EXPECT_TRUE(box_seen);
  // RV_ERROR sounds exactly one 300 Hz, 3-tick tone.
  EXPECT_EQ(tones.tones, (std::vector<std::pair<int, int>>{{300, 3}}));
  EXPECT_EQ(con.SaveRegion(), screen);
  // After the error, the cursor is visible again, as it was before the call; the second call below
  // leaves a hidden cursor hidden.
  EXPECT_TRUE(con.CursorVisible());

  con.SetCursor(0);
  LookingKeys more(con, [&] { EXPECT_EQ(Span(con, 5, 31, 45), " Error No. 123 "); });
  RV_ERROR(con, 123, {"a", "b"});
  EXPECT_EQ(more.waits, 1);
  EXPECT_FALSE(con.CursorVisible());
}

TEST(NewMessTest, ClearsTheRowBetweenTheFrames) {
  Console con;
  RV_MESSAGE(con);
  EXPECT_EQ(Span(con, 5, 32, 44), " Working ... ");
  RV_NEWMESS(con, 8, "Creating GLOBAL.DBF");
  RV_NEWMESS(con, 8, "FINISHED !!!");
  // The row between the frames at columns 14 and 62 is cleared to 0x33, and "FINISHED !!!" is
  // centred by the same rule RV_CENTER uses: (77 - 12) / 2 = 32, in 0x3F.
  EXPECT_EQ(Span(con, 8, 14, 62), "│" + std::string(17, ' ') + "FINISHED !!!" + std::string(18, ' ') + "│");
  EXPECT_EQ(con.At(8, 32).attr, 0x3F);
  EXPECT_EQ(con.At(8, 31).attr, 0x33);

  RV_NEWMESS(con, 8, std::string(79, 'x'));  // would start at column -1: the row stays cleared
  EXPECT_EQ(Span(con, 8, 14, 62), "│" + std::string(47, ' ') + "│");
  // (77 - 48) / 2 = 14, so the text overwrites the left frame at column 14, while the right frame
  // at column 62 stays.
  RV_NEWMESS(con, 10, std::string(48, 'y'));  // runs over the frame
  EXPECT_EQ(Span(con, 10, 14, 62), std::string(48, 'y') + "│");
}

TEST(ToneTest, ErrorAndCompletionTones) {
  Console con;
  ToneLog tones(con);
  RV_ERRBEEP(con);
  RV_DONEBEE(con);
  // Between them, the two calls log these five tones in this order.
  EXPECT_EQ(tones.tones, (std::vector<std::pair<int, int>>{{300, 3}, {300, 3}, {100, 3}, {200, 5}, {400, 5}}));
}

}  // namespace
}  // namespace folio
