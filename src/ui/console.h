// The console: an 80 x 25 grid of {code page 437 byte, attribute byte} cells
// with the colour setting, output position and cursor. Every screen is drawn
// with these operations and nothing else; the terminal only shows the grid.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio {

// Attribute byte: bits 0-2 foreground (blue, green, red), bit 3 intensity,
// bits 4-6 background (blue, green, red), bit 7 blink.
struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Where key presses come from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for one key and returns its code (ui/keys.h).
  virtual int WaitKey() = 0;
};

// Sounds tones: frequency in hertz for a number of PC clock ticks (18.2 a second).
class ToneDevice {
 public:
  virtual ~ToneDevice() = default;
  virtual void Tone(int hertz, int ticks) = 0;
};

// Shows the grid somewhere (a terminal). Present(false) may skip a frame when
// the last one was shown moments ago; Present(true) always shows it.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual void Present(bool force) = 0;
};

// Parses one colour pair ("W+/BG", "r*/bg", "N") into an attribute byte.
unsigned char ParseColourPair(std::string_view pair);

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Console();

  // Last row and last column (24 and 79).
  int MaxRow() const { return kRows - 1; }
  int MaxCol() const { return kCols - 1; }
  bool IsColor() const { return true; }

  // Returns the colour setting as a string that restores it exactly; sets the
  // pairs of colour (from the first on) when given.
  std::string SetColor(std::optional<std::string_view> colour = std::nullopt);
  // The standard (pair 1) and enhanced (pair 2) attributes of the setting.
  unsigned char StandardAttr() const { return pairs_[0]; }
  unsigned char EnhancedAttr() const { return pairs_[1]; }

  // Returns the cursor visibility before the call (0 hidden, 1 shown); sets it when given.
  int SetCursor(std::optional<int> visible = std::nullopt);
  // Output and cursor position; fractions truncated toward zero.
  void MoveTo(double row, double col);
  int Row() const { return row_; }
  int Col() const { return col_; }
  bool CursorVisible() const { return cursor_visible_; }

  // Writes text from the output position, clipped, never wrapping; nothing when
  // the position is off the screen. With colour, its standard pair colours the write.
  void Write(std::string_view text, std::optional<std::string_view> colour = std::nullopt);
  // Write with an attribute byte already worked out (for counters redrawn at
  // every line of a run).
  void WriteInAttr(std::string_view text, unsigned char attr);
  // Fills the rectangle (clipped) with blanks in the standard colour.
  void Clear(std::optional<int> top = std::nullopt, std::optional<int> left = std::nullopt,
             std::optional<int> bottom = std::nullopt, std::optional<int> right = std::nullopt);
  // Region buffer of the rectangle (coordinates clamped into the screen):
  // character byte, attribute byte per cell, rows top to bottom.
  std::string SaveRegion(std::optional<int> top = std::nullopt, std::optional<int> left = std::nullopt,
                         std::optional<int> bottom = std::nullopt, std::optional<int> right = std::nullopt) const;
  void RestoreRegion(int top, int left, int bottom, int right, std::string_view buffer);
  // Frame type: 2 double, any other number single; or a frame string.
  struct FrameType {
    std::optional<int> number;
    std::optional<std::string> chars;
    FrameType(int n) : number(n) {}                       // NOLINT: numbers read as in the calls
    FrameType(const char* s) : chars(std::string(s)) {}  // NOLINT
    FrameType(std::string s) : chars(std::move(s)) {}     // NOLINT
  };
  void DrawFrame(int top, int left, int bottom, int right, const FrameType& type,
                 std::optional<std::string_view> colour = std::nullopt);

  // Shows the screen, then waits for a key.
  int WaitKey();
  // Sounds a tone (after showing the screen).
  void Tone(int hertz, int ticks);
  // Lets the presenter show the grid (throttled unless force).
  void Refresh(bool force = false);

  void set_keys(KeySource* keys) { keys_ = keys; }
  void set_tone(ToneDevice* tone) { tone_ = tone; }
  void set_presenter(Presenter* presenter) { presenter_ = presenter; }

  const Cell& At(int row, int col) const { return cells_[row][col]; }

  // The screen as text, one line per row, each byte as the UTF-8 glyph of its
  // code page 437 character.
  std::string ToString() const;
  // The attribute bytes as two hexadecimal digits per cell, one line per row.
  std::string AttrDump() const;

 private:
  struct Rect {
    int top, left, bottom, right;
  };
  // The standard pair of colour, or of the setting when colour is missing or its first pair empty.
  unsigned char StandardOf(std::optional<std::string_view> colour) const;
  bool OnScreen(int row, int col) const;
  // The rectangle brought into the screen, at least one cell.
  Rect ClampRegion(int top, int left, int bottom, int right) const;
  // One cell, dropped when off the screen.
  void Put(int row, int col, unsigned char ch, unsigned char attr);

  std::array<std::array<Cell, kCols>, kRows> cells_;
  std::array<unsigned char, 5> pairs_;
  int row_ = 0;
  int col_ = 0;
  bool cursor_visible_ = true;
  KeySource* keys_ = nullptr;
  ToneDevice* tone_ = nullptr;
  Presenter* presenter_ = nullptr;
};

// The UTF-8 glyph of a code page 437 byte: byte 0 as a blank, 1..31 and 127 as
// their symbols, never a control character.
std::string_view Cp437Glyph(unsigned char byte);

}  // namespace folio
