/*
 * Checks the Console's 25-by-80 cell grid through its public calls: colour strings turned into
 * attribute bytes, the standard and enhanced pairs set and read back with SetColor, cursor moves,
 * clipped writes, clears, region save and restore, frames, key waits, tones, presenting and the
 * CP437 text and attribute dumps. Each test builds a new Console, drives it, then reads cells back
 * through At and compares their ch and attr bytes. KeyScript and EventLog plug into the console as
 * key source, presenter and tone device, so the order of keys, presents and tones can be checked.
 */
#include "ui/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/keys.h"

namespace folio {
namespace {

// The row as text (glyphs).
std::string RowText(const Console& con, int row) {
  std::string out;
  // Converts each cell byte to its glyph, so a row of CP437 bytes compares against UTF-8 text such
  // as "╔←a".
  for (int c = 0; c < Console::kCols; ++c) out += Cp437Glyph(con.At(row, c).ch);
  return out;
}

// The glyphs of cols [from, to] on the row.
std::string Span(const Console& con, int row, int from, int to) {
  std::string out;
  // The range is inclusive at both ends, so Span(con, r, 1, 5) yields five glyphs.
  for (int c = from; c <= to; ++c) out += Cp437Glyph(con.At(row, c).ch);
  return out;
}

TEST(ColourTest, EveryColourStringOfTheProgram) {
  struct Case {
    const char* colour;
    unsigned char attr;
  } cases[] = {
      {"W/N", 0x07},   {"W/W", 0x77},   {"N/W", 0x70},  {"N+/W", 0x78}, {"BG/B", 0x13}, {"GR+/R", 0x4E},
      {"R/R", 0x44},   {"BG/BG", 0x33}, {"N+/BG", 0x38}, {"R*/BG", 0xB4}, {"W+/BG", 0x3F}, {"B+/BG", 0x39},
      {"B/BG", 0x31},  {"W/BG", 0x37},  {"W*/BG", 0xB7}, {"R/N", 0x04},  {"N/N", 0x00},  {"N+/N", 0x08},
      {"B/W", 0x71},
      // Letter order, case, blanks, a missing background, both flags.
      {"GB/B", 0x13},  {"rg+/r", 0x4E}, {" w + / bg ", 0x3F}, {"RB", 0x05}, {"N", 0x00}, {"W+*/B", 0x9F},
      {"WB/N", 0x07},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseColourPair(c.colour), c.attr) << c.colour;
    Console con;
    con.SetColor(c.colour);
    EXPECT_EQ(con.StandardAttr(), c.attr) << c.colour;
  }
}

TEST(ColourTest, SettingStartsAsWNAndRestoresExactly) {
  Console con;
  EXPECT_EQ(con.StandardAttr(), 0x07);
  EXPECT_EQ(con.EnhancedAttr(), 0x70);
  // SetColor with a string returns the previous setting; passing that string back restores both
  // pairs exactly, and SetColor with no argument only reads.
  const std::string start = con.SetColor("W+/BG, R/W");
  EXPECT_EQ(con.StandardAttr(), 0x3F);
  EXPECT_EQ(con.EnhancedAttr(), 0x74);
  con.SetColor(start);
  EXPECT_EQ(con.StandardAttr(), 0x07);
  EXPECT_EQ(con.EnhancedAttr(), 0x70);
  EXPECT_EQ(con.SetColor(), start);

  // Five pairs with every bit set somewhere come back unchanged.
  con.SetColor("GR+*/RB,B/G,R+/W,N*/B,W+/W");
  const std::string odd = con.SetColor();
  Console other;
  other.SetColor(odd);
  EXPECT_EQ(other.SetColor(), odd);
  EXPECT_EQ(other.StandardAttr(), 0xDE);
  EXPECT_EQ(other.EnhancedAttr(), 0x21);
}

// SetColor changes only the pairs present in its string, in the order standard, enhanced, then the
// rest. An empty slot before a comma keeps its pair, so ",W/N" moves the enhanced pair alone from
// 0x42 (G/R) to 0x07.
TEST(ColourTest, SetsOnlyThePairsListed) {
  Console con;
  con.SetColor("B/W,G/R,R/G,W/B,N/W");
  const std::string all = con.SetColor();
  con.SetColor("BG/B");  // the first pair only
  EXPECT_EQ(con.StandardAttr(), 0x13);
  EXPECT_EQ(con.EnhancedAttr(), 0x42);
  con.SetColor(",W/N");  // an empty pair keeps its value
  EXPECT_EQ(con.StandardAttr(), 0x13);
  EXPECT_EQ(con.EnhancedAttr(), 0x07);
  con.SetColor(all);
  EXPECT_EQ(con.SetColor(), all);
  EXPECT_EQ(con.SetColor(std::nullopt), all);  // reading changes nothing
}

TEST(ConsoleTest, MoveToTruncatesTowardZero) {
  struct Case {
    double row, col;
    int r, c;
  } cases[] = {{10.5, 37.0, 10, 37}, {12.9, 39.99, 12, 39}, {-0.5, -0.9, 0, 0}, {-1.5, 3, -1, 3}};
  for (const Case& c : cases) {
    Console con;
    con.MoveTo(c.row, c.col);
    EXPECT_EQ(con.Row(), c.r);
    EXPECT_EQ(con.Col(), c.c);
  }
}

// Writes "ABCD" in R/W (0x74) at several positions and counts the non-blank cells. A write at
// column 78 shows only "AB". A write at column 80, at row 25 or at row -1 shows nothing, and so
// does one starting at column -1, whose tail does not appear either. No write spills onto the next
// row.
TEST(ConsoleTest, WriteClipsAndNeverWraps) {
  struct Case {
    int row, col;
    std::string expect_row;  // the visible part on that row
    int visible;             // number of cells written
  } cases[] = {
      {5, 0, "ABCD", 4}, {5, 78, "AB", 2}, {5, 79, "A", 1}, {5, 80, "", 0}, {5, -1, "", 0}, {25, 0, "", 0},
      {-1, 0, "", 0},    {24, 76, "ABCD", 4},
  };
  for (const Case& c : cases) {
    Console con;
    const std::string before = con.ToString();
    con.MoveTo(c.row, c.col);
    con.Write("ABCD", "R/W");
    int written = 0;
    for (int r = 0; r < Console::kRows; ++r)
      for (int col = 0; col < Console::kCols; ++col)
        if (con.At(r, col).ch != ' ') {
          ++written;
          EXPECT_EQ(r, c.row);
          EXPECT_EQ(con.At(r, col).attr, 0x74);
        }
    EXPECT_EQ(written, c.visible) << c.row << "," << c.col;
    if (c.visible) {
      EXPECT_EQ(Span(con, c.row, c.col, c.col + c.visible - 1), c.expect_row);
    }
    // The column advances by the full four characters whatever was clipped, even from column 80.
    EXPECT_EQ(con.Col(), c.col + 4) << "the output position moves behind the text";
    EXPECT_EQ(con.StandardAttr(), 0x07) << "a write's colour does not outlast it";
  }
}

// Write without a colour, or with a colour string whose first pair is empty, uses the current
// standard pair 0x4E (GR+/R).
TEST(ConsoleTest, WriteWithoutColourUsesTheStandardPair) {
  Console con;
  con.SetColor("GR+/R,B/W");
  con.MoveTo(3, 3);
  con.Write("x");
  con.Write("y", ",W/N");  // an empty first pair: the setting's standard
  EXPECT_EQ(con.At(3, 3).attr, 0x4E);
  EXPECT_EQ(con.At(3, 4).attr, 0x4E);
  EXPECT_EQ(con.At(3, 4).ch, 'y');
}

// Clear's rectangle is inclusive and clipped to the screen. (2,3)-(4,5) clears 3 by 3 = 9 cells,
// an inverted rectangle clears none, (-3,-3)-(0,1) keeps row 0 columns 0 and 1, and
// (24,78)-(30,90) keeps two cells. Cleared cells become blanks in the standard colour set just
// before (0x33); they are counted against a screen filled with x in 0x07.
TEST(ConsoleTest, ClearFillsTheOnScreenPartInTheStandardColour) {
  struct Case {
    int top, left, bottom, right;
    int cleared;
  } cases[] = {
      {2, 3, 4, 5, 9}, {23, 0, 21, 79, 0}, {0, 10, 0, 9, 0}, {-3, -3, 0, 1, 2}, {24, 78, 30, 90, 2}, {5, 5, 5, 5, 1},
  };
  for (const Case& c : cases) {
    Console con;
    con.SetColor("W/N");
    for (int r = 0; r < Console::kRows; ++r) {
      con.MoveTo(r, 0);
      con.Write(std::string(80, 'x'));
    }
    con.SetColor("BG/BG");
    con.Clear(c.top, c.left, c.bottom, c.right);
    int cleared = 0;
    for (int r = 0; r < Console::kRows; ++r)
      for (int col = 0; col < Console::kCols; ++col)
        if (con.At(r, col) == Cell{' ', 0x33}) ++cleared;
    EXPECT_EQ(cleared, c.cleared) << c.top << "," << c.left << "," << c.bottom << "," << c.right;
  }
  // With no arguments Clear covers the whole screen, which is checked at both corners.
  Console con;
  con.SetColor("B/W");
  con.Clear();
  EXPECT_EQ(con.At(0, 0), (Cell{' ', 0x71}));
  EXPECT_EQ(con.At(24, 79), (Cell{' ', 0x71}));
}

TEST(ConsoleTest, SaveRegionClampsIntoTheScreen) {
  Console con;
  for (int r = 0; r < Console::kRows; ++r)
    for (int c = 0; c < Console::kCols; ++c) {
      con.MoveTo(r, c);
      // Letter (row + col) mod 26, odd rows in B/W and even rows in W/N, so neighbouring cells
      // differ and any wrong order in the saved bytes shows up.
      con.Write(std::string(1, static_cast<char>('A' + (r + c) % 26)), r % 2 ? "B/W" : "W/N");
    }
  // Each corner is clamped into rows 0..24 and columns 0..79. An inverted rectangle saves only its
  // top-left cell, so (3,10)-(1,5) saves just (3,10).
  struct Case {
    int top, left, bottom, right;
    int t, l, b, r;  // the rectangle actually saved
  } cases[] = {
      {23, 80, 23, 81, 23, 79, 23, 79}, {-5, -5, 1, 1, 0, 0, 1, 1},    {3, 10, 1, 5, 3, 10, 3, 10},
      {30, 90, 40, 95, 24, 79, 24, 79}, {0, 0, 24, 79, 0, 0, 24, 79}, {2, 4, 3, 6, 2, 4, 3, 6},
  };
  for (const Case& c : cases) {
    const std::string buf = con.SaveRegion(c.top, c.left, c.bottom, c.right);
    std::string expect;
    for (int r = c.t; r <= c.b; ++r)
      for (int col = c.l; col <= c.r; ++col) {
        expect += static_cast<char>(con.At(r, col).ch);
        expect += static_cast<char>(con.At(r, col).attr);
      }
    EXPECT_EQ(buf, expect) << c.top << "," << c.left << "," << c.bottom << "," << c.right;
  }
  // The buffer layout: character byte, attribute byte, rows top to bottom.
  EXPECT_EQ(con.SaveRegion(0, 0, 1, 1), std::string("A\x07" "B\x07" "B\x71" "C\x71", 8));
  // With no arguments the whole screen is saved: 2 * 25 * 80 = 4000 bytes.
  EXPECT_EQ(con.SaveRegion().size(), 2u * 25 * 80);
}

TEST(ConsoleTest, RestoreRegionWritesTheBufferRowByRow) {
  Console con;
  // RestoreRegion reads the same layout, filling each row left to right before moving to the next
  // row.
  con.RestoreRegion(2, 3, 3, 4, std::string("a\x01" "b\x02" "c\x03" "d\x04", 8));
  EXPECT_EQ(con.At(2, 3), (Cell{'a', 0x01}));
  EXPECT_EQ(con.At(2, 4), (Cell{'b', 0x02}));
  EXPECT_EQ(con.At(3, 3), (Cell{'c', 0x03}));
  EXPECT_EQ(con.At(3, 4), (Cell{'d', 0x04}));
  // Clamped like a save: rows 23 to 23, columns 80 to 81 is the cell (23, 79).
  con.RestoreRegion(23, 80, 23, 81, std::string("z\x1F", 2));
  EXPECT_EQ(con.At(23, 79), (Cell{'z', 0x1F}));
  // A short buffer fills only the cells it holds; an odd last byte is dropped.
  con.RestoreRegion(10, 10, 10, 13, std::string("p\x05q", 3));
  EXPECT_EQ(con.At(10, 10), (Cell{'p', 0x05}));
  EXPECT_EQ(con.At(10, 11), (Cell{' ', 0x07}));
  // Save then restore elsewhere of the same size copies the rectangle.
  const std::string buf = con.SaveRegion(2, 3, 3, 4);
  con.RestoreRegion(20, 70, 21, 71, buf);
  EXPECT_EQ(con.SaveRegion(20, 70, 21, 71), buf);
}

// A numeric frame type of 2 gives double lines, while 1 and 7 give single lines. A frame string
// lists the corners and sides clockwise from the top-left (1 to 8). A ninth character fills the
// inside and any extra characters are ignored. A shorter string repeats its last character, so
// "ab" draws a at the top-left and b everywhere else. With eight characters the inside stays
// untouched. The frame's colour applies to the frame only and leaves the standard pair at 0x07.
TEST(ConsoleTest, FrameCharacters) {
  struct Case {
    Console::FrameType type;
    std::vector<std::string> rows;  // rows 1 to 4, columns 1 to 5
  } cases[] = {
      {2, {"╔═══╗", "║   ║", "║   ║", "╚═══╝"}},
      {1, {"┌───┐", "│   │", "│   │", "└───┘"}},
      {7, {"┌───┐", "│   │", "│   │", "└───┘"}},
      {"12345678", {"12223", "8   4", "8   4", "76665"}},
      {"123456789ABC", {"12223", "89994", "89994", "76665"}},
      {"ab", {"abbbb", "b   b", "b   b", "bbbbb"}},
      {"#", {"#####", "#   #", "#   #", "#####"}},
  };
  for (const Case& c : cases) {
    Console con;
    for (int r = 1; r <= 4; ++r) {
      con.MoveTo(r, 1);
      con.Write("     ");
    }
    con.DrawFrame(1, 1, 4, 5, c.type, "GR+/R");
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(Span(con, r, 1, 5), c.rows[r - 1]) << r;
    EXPECT_EQ(con.At(1, 1).attr, 0x4E);
    EXPECT_EQ(con.StandardAttr(), 0x07);
  }
}

TEST(ConsoleTest, BlankAndEmptyFrameStrings) {
  Console con;
  for (int r = 0; r < 5; ++r) {
    con.MoveTo(r, 0);
    con.Write(std::string(10, 'x'));
  }
  // A single blank draws a blank border and leaves the inside as it was. An empty string draws
  // blanks and also blanks the inside. Both are drawn in W/W (0x77).
  con.DrawFrame(0, 0, 4, 4, " ", "W/W");  // blank frame, inside untouched
  EXPECT_EQ(Span(con, 0, 0, 5), "     x");
  EXPECT_EQ(Span(con, 2, 0, 5), " xxx x");
  con.DrawFrame(0, 5, 4, 9, "", "W/W");  // empty frame string: blanks and a blank fill
  EXPECT_EQ(Span(con, 2, 5, 9), "     ");
  EXPECT_EQ(con.At(2, 7).attr, 0x77);
}

TEST(ConsoleTest, OneRowBoxAndCellsOffTheScreen) {
  Console con;
  con.DrawFrame(22, 19, 22, 57, " ", "GR+/R");
  // A one-row box colours only columns 19 to 57 of its row.
  for (int c = 0; c < 80; ++c) EXPECT_EQ(con.At(22, c).attr, c >= 19 && c <= 57 ? 0x4E : 0x07) << c;
  con.DrawFrame(5, 2, 5, 6, 2);
  // On one row, type 2 draws its whole width, corners included, with the horizontal double line.
  EXPECT_EQ(Span(con, 5, 1, 7), " ═════ ");

  // A box hanging off the bottom right corner keeps what lies on the screen.
  con.DrawFrame(23, 77, 26, 82, 1);
  EXPECT_EQ(Span(con, 23, 76, 79), " ┌──");
  EXPECT_EQ(Span(con, 24, 76, 79), " │  ");
  con.DrawFrame(-1, -1, 1, 1, 1);
  EXPECT_EQ(Span(con, 0, 0, 2), " │ ");
  EXPECT_EQ(Span(con, 1, 0, 2), "─┘ ");
}

class KeyScript : public KeySource {
 public:
  explicit KeyScript(std::vector<int> keys) : keys_(std::move(keys)) {}
  // std::vector::at throws once the script runs out instead of reading past its end.
  int WaitKey() override { return keys_.at(next_++); }

 private:
  std::vector<int> keys_;
  std::size_t next_ = 0;
};

// Presents are logged as "present", or "present!" when forced, and tones as "hertz/ticks". Both go
// into one list so their relative order is checked.
class EventLog : public Presenter, public ToneDevice {
 public:
  void Present(bool force) override { events.push_back(force ? "present!" : "present"); }
  void Tone(int hertz, int ticks) override { events.push_back(std::to_string(hertz) + "/" + std::to_string(ticks)); }
  std::vector<std::string> events;
};

TEST(ConsoleTest, KeysTonesAndPresenting) {
  Console con;
  // Without a key source WaitKey returns Esc, and without a tone device Tone does nothing.
  EXPECT_EQ(con.WaitKey(), kKeyEsc) << "no keyboard reads as Esc";
  con.Tone(300, 3);  // no tone device: nothing happens

  EventLog log;
  KeyScript keys({kKeyResize, 'a', kKeyPgDn});
  con.set_presenter(&log);
  con.set_tone(&log);
  con.set_keys(&keys);
  EXPECT_EQ(con.WaitKey(), 'a');  // a resize shows the screen again and waits on
  EXPECT_EQ(con.WaitKey(), kKeyPgDn);
  con.Tone(100, 5);
  con.Refresh();
  con.Refresh(true);
  // Three keys are read and only two are returned, because the resize key is swallowed. The log
  // shows four forced presents before the tone, then Refresh() as an unforced present and
  // Refresh(true) as a forced one.
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"present!", "present!", "present!", "present!", "100/5", "present", "present!"}));
}

TEST(ConsoleTest, CursorVisibility) {
  Console con;
  // SetCursor returns the previous visibility (1 on a new console); called with no argument, it
  // only reads that visibility.
  EXPECT_EQ(con.SetCursor(0), 1);
  EXPECT_FALSE(con.CursorVisible());
  EXPECT_EQ(con.SetCursor(), 0);
  EXPECT_EQ(con.SetCursor(1), 0);
  EXPECT_TRUE(con.CursorVisible());
}

TEST(ConsoleTest, GlyphsAndDumps) {
  struct Case {
    unsigned char byte;
    const char* glyph;
  } cases[] = {{0x00, " "}, {0x01, "☺"}, {0x0D, "♪"}, {0x1B, "←"}, {0x20, " "}, {'A', "A"}, {0x7F, "⌂"},
               {0x80, "Ç"}, {0xB0, "░"}, {0xB2, "▓"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}};
  // Control bytes map to symbols (0x1B to ←) and 0x00 maps to a blank. The loop below checks that
  // no glyph of any byte contains a byte below 0x20.
  for (const Case& c : cases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
  // No byte is shown as a control character.
  for (int b = 0; b < 256; ++b)
    for (unsigned char u : Cp437Glyph(static_cast<unsigned char>(b))) EXPECT_GE(u, 0x20) << b;

  Console con;
  con.MoveTo(0, 0);
  con.Write("\xC9\x1B" "a", "R*/BG");
  const std::string text = con.ToString();
  // ToString gives 25 rows of glyphs, each ended by a newline.
  EXPECT_EQ(text.substr(0, text.find('\n')), "╔←a" + std::string(77, ' '));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  const std::string attrs = con.AttrDump();
  EXPECT_EQ(attrs.substr(0, 8), "B4B4B407");
  EXPECT_EQ(attrs.size(), 25u * 161);
  EXPECT_EQ(RowText(con, 1), std::string(80, ' '));
}

}  // namespace
}  // namespace folio
