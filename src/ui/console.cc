/*
 * Holds the screen as an in-memory grid of cells and draws only on it. Writes, clears, frames and
 * region restores change cells, while a presenter, when set, shows the grid on Refresh; WaitKey
 * and Tone force a refresh first. The colour setting is five attribute bytes parsed from
 * comma-separated pairs, and the first of them colours writes and clears unless a call passes its
 * own colour. Positions stay within one billion either way, and every cell write checks the screen
 * bounds.
 */
#include "ui/console.h"

#include <algorithm>
#include <cmath>

#include "ui/keys.h"

namespace folio {

namespace {

constexpr unsigned char kIntensity = 0x08;
// Positions are held within +-1e9 so that sums of them cannot overflow an int.
constexpr int kPositionLimit = 1000000000;
constexpr unsigned char kBlink = 0x80;

// Letters of the colours 0..7 as a colour string writes them.
constexpr const char* kColourLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

bool IsBlankPair(std::string_view pair) {
  return std::all_of(pair.begin(), pair.end(), [](char c) { return c == ' '; });
}

// The pairs of a colour string, split at its commas.
std::vector<std::string_view> SplitPairs(std::string_view colour) {
  std::vector<std::string_view> pairs;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = colour.find(',', start);
    pairs.push_back(colour.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pairs;
}

// The pair that restores the attribute: foreground letters, "+", "*", "/", background letters.
std::string PairString(unsigned char attr) {
  std::string s = kColourLetters[attr & 0x07];
  if (attr & kIntensity) s += '+';
  if (attr & kBlink) s += '*';
  s += '/';
  s += kColourLetters[(attr >> 4) & 0x07];
  return s;
}

// A position as a whole cell number: truncated toward zero, and held well
// inside int so that later sums cannot overflow.
int TruncatePosition(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -double(kPositionLimit), double(kPositionLimit)));
}

}  // namespace

// Letters OR their bits into the current side, and the first / switches to the background. + and *
// set bits 3 and 7 wherever they appear, so "N/W+" gives 0x78. Unknown characters are skipped, so
// an empty pair gives 0.
unsigned char ParseColourPair(std::string_view pair) {
  unsigned char side[2] = {0, 0};
  unsigned char flags = 0;
  int s = 0;
  for (char c : pair) {
    switch (c) {
      case '/': s = 1; break;
      case '+': flags |= kIntensity; break;
      case '*': flags |= kBlink; break;
      case 'N': case 'n': break;
      case 'B': case 'b': side[s] |= 1; break;
      case 'G': case 'g': side[s] |= 2; break;
      case 'R': case 'r': side[s] |= 4; break;
      case 'W': case 'w': side[s] |= 7; break;
      default: break;  // blanks and anything else carry no colour
    }
  }
  return static_cast<unsigned char>(side[0] | (side[1] << 4) | flags);
}

// With these defaults, SetColor() returns "W/N,N/W,N/N,N/N,N/W".
Console::Console() : pairs_{0x07, 0x70, 0x00, 0x00, 0x70} {}

std::string Console::SetColor(std::optional<std::string_view> colour) {
  std::string old;
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    if (i) old += ',';
    old += PairString(pairs_[i]);
  }
  if (colour) {
    // Pairs past the fifth are ignored.
    std::vector<std::string_view> pairs = SplitPairs(*colour);
    // A pair left empty (",R/W") keeps its value, as do the pairs not listed.
    for (std::size_t i = 0; i < pairs.size() && i < pairs_.size(); ++i)
      if (!IsBlankPair(pairs[i])) pairs_[i] = ParseColourPair(pairs[i]);
  }
  return old;
}

unsigned char Console::StandardOf(std::optional<std::string_view> colour) const {
  if (!colour) return pairs_[0];
  std::string_view first = colour->substr(0, colour->find(','));
  return IsBlankPair(first) ? pairs_[0] : ParseColourPair(first);
}

int Console::SetCursor(std::optional<int> visible) {
  int old = cursor_visible_ ? 1 : 0;
  if (visible) cursor_visible_ = *visible != 0;
  return old;
}

void Console::MoveTo(double row, double col) {
  row_ = TruncatePosition(row);
  col_ = TruncatePosition(col);
}

bool Console::OnScreen(int row, int col) const { return row >= 0 && row <= MaxRow() && col >= 0 && col <= MaxCol(); }

void Console::Write(std::string_view text, std::optional<std::string_view> colour) {
  WriteInAttr(text, StandardOf(colour));
}

void Console::WriteInAttr(std::string_view text, unsigned char attr) {
  if (OnScreen(row_, col_)) {
    // OnScreen passed, so col_ is at least 0. At column 78, "abcd" shows "ab" and the rest is
    // clipped.
    const std::size_t room = static_cast<std::size_t>(MaxCol() - col_ + 1);
    const std::size_t n = std::min(room, text.size());
    for (std::size_t i = 0; i < n; ++i)
      cells_[row_][col_ + i] = Cell{static_cast<unsigned char>(text[i]), attr};
  }
  // The output position moves behind the text even where nothing was shown.
  const long long next = static_cast<long long>(col_) + static_cast<long long>(std::min<std::size_t>(text.size(), kPositionLimit));
  // In that example col_ becomes 82. The sum is taken in long long and then held at the limit.
  col_ = static_cast<int>(std::min<long long>(next, kPositionLimit));
}

void Console::Clear(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                    std::optional<int> right) {
  int t = top.value_or(0), l = left.value_or(0), b = bottom.value_or(MaxRow()), r = right.value_or(MaxCol());
  // The order is checked before clamping, so a reversed rectangle clears nothing. One wholly off
  // the screen also clears nothing, because clamping leaves b below t.
  if (b < t || r < l) return;
  t = std::max(t, 0);
  l = std::max(l, 0);
  b = std::min(b, MaxRow());
  r = std::min(r, MaxCol());
  for (int row = t; row <= b; ++row)
    for (int col = l; col <= r; ++col) cells_[row][col] = Cell{' ', pairs_[0]};
}

Console::Rect Console::ClampRegion(int top, int left, int bottom, int right) const {
  Rect r;
  r.top = std::clamp(top, 0, MaxRow());
  r.left = std::clamp(left, 0, MaxCol());
  // An edge that lies before its opposite is raised to it: (5, 5, 2, 1) becomes the single cell at
  // row 5, column 5.
  r.bottom = std::max(std::clamp(bottom, 0, MaxRow()), r.top);
  r.right = std::max(std::clamp(right, 0, MaxCol()), r.left);
  return r;
}

// Region buffer: the cells of the rectangle, rows from top to bottom, cells
// from left to right, each as its character byte followed by its attribute
// byte; 2 x rows x columns bytes, no header, no separator between rows.
std::string Console::SaveRegion(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                                std::optional<int> right) const {
  const Rect r = ClampRegion(top.value_or(0), left.value_or(0), bottom.value_or(MaxRow()), right.value_or(MaxCol()));
  std::string buffer;
  buffer.reserve(static_cast<std::size_t>(2 * (r.bottom - r.top + 1) * (r.right - r.left + 1)));
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      buffer += static_cast<char>(cells_[row][col].ch);
      buffer += static_cast<char>(cells_[row][col].attr);
    }
  return buffer;
}

void Console::RestoreRegion(int top, int left, int bottom, int right, std::string_view buffer) {
  // Clamped the same way as in SaveRegion, so the same coordinates restore the same cells. Extra
  // bytes are ignored.
  const Rect r = ClampRegion(top, left, bottom, right);
  std::size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) {
      if (i + 2 > buffer.size()) return;  // a short buffer fills only the cells it holds
      cells_[row][col] = Cell{static_cast<unsigned char>(buffer[i]), static_cast<unsigned char>(buffer[i + 1])};
      i += 2;
    }
}

void Console::Put(int row, int col, unsigned char ch, unsigned char attr) {
  if (OnScreen(row, col)) cells_[row][col] = Cell{ch, attr};
}

void Console::DrawFrame(int top, int left, int bottom, int right, const FrameType& type,
                        std::optional<std::string_view> colour) {
  // Top-left, top, top-right, right, bottom-right, bottom, bottom-left, left, fill.
  std::string chars;
  bool fill = false;
  if (type.chars) {
    chars = type.chars->substr(0, 9);
    if (chars.empty()) {
      chars = std::string(9, ' ');
      fill = true;
    } else if (chars.size() == 9) {
      fill = true;
    } else {
      // Missing characters repeat the last one, so "ab" becomes "abbbbbbb", and the inside is left
      // untouched.
      chars.resize(8, chars.back());
    }
  } else if (type.number && *type.number == 2) {
    chars = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
  } else {
    chars = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
  }
  const unsigned char attr = StandardOf(colour);
  auto ch = [&](int i) { return static_cast<unsigned char>(chars[static_cast<std::size_t>(i)]); };
  // A one-row frame is a line of the top character. Where sides share cells, the later Put wins.
  if (top == bottom) {
    for (int col = left; col <= right; ++col) Put(top, col, ch(1), attr);
    return;
  }
  // Put drops cells that are off the screen, so a frame partly outside draws only its visible
  // part.
  Put(top, left, ch(0), attr);
  for (int col = left + 1; col <= right - 1; ++col) Put(top, col, ch(1), attr);
  Put(top, right, ch(2), attr);
  for (int row = top + 1; row <= bottom - 1; ++row) Put(row, right, ch(3), attr);
  Put(bottom, right, ch(4), attr);
  for (int col = left + 1; col <= right - 1; ++col) Put(bottom, col, ch(5), attr);
  Put(bottom, left, ch(6), attr);
  for (int row = top + 1; row <= bottom - 1; ++row) Put(row, left, ch(7), attr);
  if (fill)
    for (int row = top + 1; row <= bottom - 1; ++row)
      for (int col = left + 1; col <= right - 1; ++col) Put(row, col, ch(8), attr);
}

// A resize key is swallowed and the screen shown again. Without a key source the call returns Esc
// at once.
int Console::WaitKey() {
  while (true) {
    Refresh(true);
    if (!keys_) return kKeyEsc;
    const int key = keys_->WaitKey();
    if (key != kKeyResize) return key;
  }
}

void Console::Tone(int hertz, int ticks) {
  Refresh(true);
  if (tone_) tone_->Tone(hertz, ticks);
}

void Console::Refresh(bool force) {
  if (presenter_) presenter_->Present(force);
}

std::string Console::ToString() const {
  std::string out;
  out.reserve(kRows * (kCols * 3 + 1));
  for (const auto& row : cells_) {
    for (const Cell& cell : row) out += Cp437Glyph(cell.ch);
    out += '\n';
  }
  return out;
}

std::string Console::AttrDump() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(kRows * (kCols * 2 + 1));
  for (const auto& row : cells_) {
    for (const Cell& cell : row) {
      // High nibble first, so attribute 0x1E is written "1E".
      out += kHex[cell.attr >> 4];
      out += kHex[cell.attr & 0x0F];
    }
    out += '\n';
  }
  return out;
}

}  // namespace folio
