/*
 * Golden-screen tests of the fixed screens, and of ScreenView drawn over them. Each test drives a
 * real Console through scripted keys, a tone log and a counting presenter. It then compares the
 * whole screen, as glyph text and as an attribute map with one legend letter per cell, with
 * raw-string goldens. RV_START, the error box and the farewell box each draw, wait for a key and
 * restore what lay under them, so ScriptedKeys snapshots the console at every wait: the snapshots
 * show what was displayed and the final console shows what was left. The goldens open with a
 * newline, and Chars and AttrMap add one to match.
 */
#include "ui/screens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/keys.h"
#include "ui/screen_view.h"
#include "ui/windows.h"

namespace folio {
namespace {

// One letter per attribute in the attribute goldens.
const std::map<unsigned char, char>& Legend() {
  // Built once; every attribute the goldens use needs an entry, since any other prints as '?' and
  // fails the comparison.
  static const std::map<unsigned char, char> legend = {
      {0x13, '.'},  // BG/B   background pattern
      {0x77, 'w'},  // W/W    fills
      {0x70, 'n'},  // N/W    title and credit box frames
      {0x78, 't'},  // N+/W   title and credit text, farewell frame
      {0x08, 's'},  // N+/N   shadows, error box frame
      {0x4E, 'y'},  // GR+/R  read-me text, frame, key line
      {0x44, 'r'},  // R/R    read-me fill
      {0x33, 'c'},  // BG/BG  working and prompt window fill
      {0x38, 'f'},  // N+/BG  working and prompt window frame
      {0xB4, 'T'},  // R*/BG  window titles
      {0x3F, 'L'},  // W+/BG  status texts and labels
      {0x39, 'C'},  // B+/BG  scanner counters
      {0x31, 'b'},  // B/BG   bar labels
      {0x37, 'F'},  // W/BG   bar frame
      {0xB7, 'X'},  // W*/BG  bar cells
      {0x04, 'e'},  // R/N    error text
      {0x00, 'k'},  // N/N    error fill
      {0x71, 'u'},  // B/W    farewell text
      {0x07, '7'},  // W/N    cleared screen
  };
  return legend;
}

// The attributes of the screen, one legend letter per cell ('?' for others).
std::string AttrMap(const Console& con) {
  // Starts with a newline to match the goldens, which begin with one right after the raw-string
  // opener.
  std::string out = "\n";
  for (int r = 0; r < Console::kRows; ++r) {
    for (int c = 0; c < Console::kCols; ++c) {
      // Each cell is mapped by its attribute byte alone; its character plays no part.
      auto it = Legend().find(con.At(r, c).attr);
      out += it == Legend().end() ? '?' : it->second;
    }
    // One line per screen row, 80 letters each.
    out += '\n';
  }
  return out;
}

// Same leading newline as AttrMap; ToString supplies one line per row.
std::string Chars(const Console& con) { return "\n" + con.ToString(); }

// The console as one key wait saw it.
struct Snapshot {
  std::string chars;
  std::string attrs;
  // Lets tests check that the cursor was hidden while a screen waited.
  bool cursor_visible;
};

// Hands out the scripted keys (then Esc) and keeps the screen as it was at
// every key wait.
class ScriptedKeys : public KeySource {
 public:
  // Moves the script in and installs itself as the key source at once, so it must be built after
  // the console and before anything that waits.
  ScriptedKeys(Console& con, std::vector<int> keys) : con_(con), keys_(std::move(keys)) { con.set_keys(this); }
  int WaitKey() override {
    // The snapshot is taken before the key is handed out, so it shows the screen that was waiting
    // for it.
    snapshots.push_back({Chars(con_), AttrMap(con_), con_.CursorVisible()});
    // After the script every wait gets Esc, which closes the read-me viewer; with an empty script
    // RV_START passes with exactly one wait.
    return next_ < keys_.size() ? keys_[next_++] : kKeyEsc;
  }
  // One entry per key wait, in order.
  std::vector<Snapshot> snapshots;

 private:
  Console& con_;
  std::vector<int> keys_;
  std::size_t next_ = 0;
};

class ToneLog : public ToneDevice {
 public:
  explicit ToneLog(Console& con) : con_(con) { con.set_tone(this); }
  // The screen is recorded with each tone, so a test can tell whether the tone came before or
  // after a box was drawn.
  void Tone(int hertz, int ticks) override {
    tones.emplace_back(hertz, ticks);
    screens.push_back(Chars(con_));
  }
  std::vector<std::pair<int, int>> tones;
  // Parallel to tones: screens[i] is the screen when tones[i] sounded.
  std::vector<std::string> screens;

 private:
  Console& con_;
};

class CountingPresenter : public Presenter {
 public:
  // Counts forced and throttled presents separately; nothing is shown.
  void Present(bool force) override { (force ? forced : throttled)++; }
  int forced = 0;
  int throttled = 0;
};

// Two paragraphs: the first wraps at 72 columns (its second line is exactly
// 72 long), CR LF and a lone LF end lines, a tab goes to column 8.
constexpr const char* kReadme =
    "folio-ng reads a script that names the .PRG source files of a Clipper program, and writes a Norton "
    "Guides skeleton for every function in them.\r\n"
    "\r\n"
    "Keys:\tup, down, pgup, pgdn and esc.\n";

// After RV_START: the pattern, the title box and the credit box.
constexpr const char* kStartChars = R"G(
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│                                                 │▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│           F O L I O   N G - Ver. 1.00           │▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼                                                 ┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│                                             │░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│      (c) 2026 The folio-ng developers       │▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│                                             │▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
)G";
// The title box takes rows 1 to 3, columns 14 to 62, with its shadow two columns to its right and
// along row 4 two columns in. The 27-character title sits at columns 25 to 51, centred over the
// box's 49 columns. The credit box takes rows 20 to 22, columns 16 to 60, with its 32-character
// text at columns 22 to 53. No trace of the read-me window is left, because RV_START restores the
// saved backdrop before drawing the credit box.
constexpr const char* kStartAttrs = R"G(
................................................................................
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.................
..............nwwwwwwwwwwtttttttttttttttttttttttttttwwwwwwwwwwnss...............
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss...............
................sssssssssssssssssssssssssssssssssssssssssssssssss...............
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...................
................nwwwwwttttttttttttttttttttttttttttttttwwwwwwnss.................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss.................
..................sssssssssssssssssssssssssssssssssssssssssssss.................
................................................................................
)G";

// The read-me viewer inside RV_START showing the two paragraphs.
constexpr const char* kViewerChars = R"G(
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│                                                 │▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│           F O L I O   N G - Ver. 1.00           │▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼                                                 ┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│                                                                           │▒│
▓│ folio-ng reads a script that names the .PRG source files of a Clipper     │▓│
─┼ program, and writes a Norton Guides skeleton for every function in them.  ┼─┼
░│                                                                           │░│
▒│ Keys:   up, down, pgup, pgdn and esc.                                     │▒│
▓│                                                                           │▓│
─┼                                                                           ┼─┼
░│                                                                           │░│
▒│                                                                           │▒│
▓│                                                                           │▓│
─┼                                                                           ┼─┼
░│                                                                           │░│
▒│                                                                           │▒│
▓│                                                                           │▓│
─┼                                                                           ┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓ Valid keys : up, down, pgup, pgdn, esc▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
)G";
// At the wait the read-me window covers rows 5 to 19, columns 2 to 76, all in GR+/R. Its shadow
// runs in columns 77 and 78 and along row 20, and the key line sits at row 22, columns 19 to 57,
// with its shadow on row 23; the credit box is not drawn yet. In the characters, text starts at
// column 3, the first paragraph's second line is the 72-character one, a blank row comes from the
// CR LF pair, and the tab puts "up" at text column 8.
constexpr const char* kViewerAttrs = R"G(
................................................................................
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.................
..............nwwwwwwwwwwtttttttttttttttttttttttttttwwwwwwwwwwnss...............
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss...............
................sssssssssssssssssssssssssssssssssssssssssssssssss...............
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
....sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.
................................................................................
...................yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy......................
.....................sssssssssssssssssssssssssssssssssssssss....................
................................................................................
)G";

// The read-me viewer with no README.TXT.
constexpr const char* kViewerEmptyChars = R"G(
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│                                                 │▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│           F O L I O   N G - Ver. 1.00           │▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼                                                 ┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│                                                                           │▒│
▓│                                                                           │▓│
─┼                                                                           ┼─┼
░│                                                                           │░│
▒│                                                                           │▒│
▓│                                                                           │▓│
─┼                                                                           ┼─┼
░│                                                                           │░│
▒│                                                                           │▒│
▓│                                                                           │▓│
─┼                                                                           ┼─┼
░│                                                                           │░│
▒│                                                                           │▒│
▓│                                                                           │▓│
─┼                                                                           ┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓ Valid keys : up, down, pgup, pgdn, esc▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
)G";
// Same colours as with a read-me: an empty text changes only the characters, which stay blank.
constexpr const char* kViewerEmptyAttrs = R"G(
................................................................................
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.................
..............nwwwwwwwwwwtttttttttttttttttttttttttttwwwwwwwwwwnss...............
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss...............
................sssssssssssssssssssssssssssssssssssssssssssssssss...............
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
..yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyss.
....sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.
................................................................................
...................yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy......................
.....................sssssssssssssssssssssssssssssssssssssss....................
................................................................................
)G";

// The script prompt window over the backdrop of RV_START.
constexpr const char* kPromptChars = R"G(
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│                                                 │▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│           F O L I O   N G - Ver. 1.00           │▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼                                                 ┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼                     Script File                     ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  ┌───────────────────────────────────────────────┐  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│  │                                               │  │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  │         Script File :                         │  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │                                               │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  └───────────────────────────────────────────────┘  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│                                                     │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│                                             │░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│      (c) 2026 The folio-ng developers       │▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│                                             │▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
)G";
// The prompt window fills rows 7 to 13, columns 12 to 64, with its frame on rows 8 and 12 and in
// columns 14 and 62. The title takes 13 cells, the 11 characters of "Script File" and a blank on
// each side, and the label "Script File :" takes columns 24 to 36. Its shadow runs in columns 65
// and 66 and along row 14, and the credit box from RV_START is untouched.
constexpr const char* kPromptAttrs = R"G(
................................................................................
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.................
..............nwwwwwwwwwwtttttttttttttttttttttttttttwwwwwwwwwwnss...............
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss...............
................sssssssssssssssssssssssssssssssssssssssssssssssss...............
................................................................................
................................................................................
............ccccccccccccccccccccTTTTTTTTTTTTTcccccccccccccccccccc...............
............ccfffffffffffffffffffffffffffffffffffffffffffffffffccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfcccccccccLLLLLLLLLLLLLcccccccccccccccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfffffffffffffffffffffffffffffffffffffffffffffffffccss.............
............cccccccccccccccccccccccccccccccccccccccccccccccccccccss.............
.............ssssssssssssssssssssssssssssssssssssssssssssssssssssss.............
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...................
................nwwwwwttttttttttttttttttttttttttttttttwwwwwwnss.................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss.................
..................sssssssssssssssssssssssssssssssssssssssssssss.................
................................................................................
)G";

// The working window over the prompt: a status line and the scanner's counters.
constexpr const char* kWorkingChars = R"G(
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│                                                 │▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│           F O L I O   N G - Ver. 1.00           │▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼                                                 ┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│                     Working ...                     │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  ┌───────────────────────────────────────────────┐  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │                                               │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  │            Analyzing ... DATES.PRG            │  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│  │                                               │  │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  │                                               │  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │                                               │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  │        Scanning ...     17  of     240        │  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│  │                                               │  │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  │                                               │  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │                                               │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  └───────────────────────────────────────────────┘  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│                                                     │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│                                             │░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│      (c) 2026 The folio-ng developers       │▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│                                             │▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
)G";
// Message draws a larger window, rows 5 to 17 with its shadow down to row 18, wholly over the
// prompt. NewMess centres the 23-character status text on row 8 at column 27, which is (47 - 23) /
// 2 = 12 cells into columns 15 to 61. Row 12 reads label, counter, label, two fill cells, counter:
// columns 23 to 35, 36 to 41, 42 to 45, 46 and 47, and 48 to 53.
constexpr const char* kWorkingAttrs = R"G(
................................................................................
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.................
..............nwwwwwwwwwwtttttttttttttttttttttttttttwwwwwwwwwwnss...............
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss...............
................sssssssssssssssssssssssssssssssssssssssssssssssss...............
............ccccccccccccccccccccTTTTTTTTTTTTTcccccccccccccccccccc...............
............ccfffffffffffffffffffffffffffffffffffffffffffffffffccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfccccccccccccLLLLLLLLLLLLLLLLLLLLLLLccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfccccccccLLLLLLLLLLLLLCCCCCCLLLLccCCCCCCccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfffffffffffffffffffffffffffffffffffffffffffffffffccss.............
............cccccccccccccccccccccccccccccccccccccccccccccccccccccss.............
.............ssssssssssssssssssssssssssssssssssssssssssssssssssssss.............
................................................................................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...................
................nwwwwwttttttttttttttttttttttttttttttttwwwwwwnss.................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss.................
..................sssssssssssssssssssssssssssssssssssssssssssss.................
................................................................................
)G";

// The same with the progress bar at 13 of 31 cells over the counter line.
constexpr const char* kWorkingBarChars = R"G(
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│                                                 │▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│           F O L I O   N G - Ver. 1.00           │▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼                                                 ┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│                     Working ...                     │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  ┌───────────────────────────────────────────────┐  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │                                               │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  │            Analyzing ... DATES.PRG            │  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│  │                                               │  │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  │                                               │  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │       0              50%             100%     │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  │       ┌───────────────────────────────┐       │  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│  │       │▓▓▓▓▓▓▓▓▓▓▓▓▓                  │       │  │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  │       └───────────────────────────────┘       │  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │                                               │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  └───────────────────────────────────────────────┘  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│                                                     │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│                                             │░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│      (c) 2026 The folio-ng developers       │▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│                                             │▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
)G";
// RV_BAR's fill clears rows 12 to 14, so the counter line of kWorkingAttrs is gone. Row 11 holds
// the label "0" at column 22, "50%" at 37 to 39 and "100%" at 53 to 56. The frame spans columns 22
// to 54 on rows 12 to 14, and the 13 filled cells run from column 23 to 35.
constexpr const char* kWorkingBarAttrs = R"G(
................................................................................
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.................
..............nwwwwwwwwwwtttttttttttttttttttttttttttwwwwwwwwwwnss...............
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss...............
................sssssssssssssssssssssssssssssssssssssssssssssssss...............
............ccccccccccccccccccccTTTTTTTTTTTTTcccccccccccccccccccc...............
............ccfffffffffffffffffffffffffffffffffffffffffffffffffccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfccccccccccccLLLLLLLLLLLLLLLLLLLLLLLccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfcccccccbccccccccccccccbbbcccccccccccccbbbbcccccfccss.............
............ccfcccccccFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFcccccccfccss.............
............ccfcccccccFXXXXXXXXXXXXXccccccccccccccccccFcccccccfccss.............
............ccfcccccccFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFcccccccfccss.............
............ccfcccccccccccccccccccccccccccccccccccccccccccccccfccss.............
............ccfffffffffffffffffffffffffffffffffffffffffffffffffccss.............
............cccccccccccccccccccccccccccccccccccccccccccccccccccccss.............
.............ssssssssssssssssssssssssssssssssssssssssssssssssssssss.............
................................................................................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...................
................nwwwwwttttttttttttttttttttttttttttttttwwwwwwnss.................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss.................
..................sssssssssssssssssssssssssssssssssssssssssssss.................
................................................................................
)G";

// Error box 3 over the working window.
constexpr const char* kErrorBoxChars = R"G(
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│                                                 │▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│           F O L I O   N G - Ver. 1.00           │▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼                                                 ┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│                    Error No.   3                    │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  ┌───────────────────────────────────────────────┐  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │                                               │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  │                                               │  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│  │           No .PRG Files to analize            │  │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  │                                               │  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼  │              Correct Script File              │  ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  │                                               │  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│  │                                               │  │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│  └───────────────────────────────────────────────┘  │▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼                                                     ┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│  └───────────────────────────────────────────────┘  │░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│                                                     │▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│                                             │░│░│░│░│░│░│░│░│░│
▒│▒│▒│▒│▒│▒│▒│▒│      (c) 2026 The folio-ng developers       │▒│▒│▒│▒│▒│▒│▒│▒│▒│
▓│▓│▓│▓│▓│▓│▓│▓│                                             │▓│▓│▓│▓│▓│▓│▓│▓│▓│
─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼─┼
░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│░│
)G";
// The error box covers rows 5 to 15 in N/N with its frame on rows 6 and 14, and its title cells
// are columns 31 to 45. The first line is at row 9 from column 26, the " " line is one cell at
// column 38, and the third line is at row 11 from column 29. The box is two rows shorter than the
// working window, so rows 16 to 18 still show the working window's bottom. The error box's shadow
// lies over row 16 from column 13, recolouring the working frame there but keeping its characters.
constexpr const char* kErrorBoxAttrs = R"G(
................................................................................
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.................
..............nwwwwwwwwwwtttttttttttttttttttttttttttwwwwwwwwwwnss...............
..............nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss...............
................sssssssssssssssssssssssssssssssssssssssssssssssss...............
............kkkkkkkkkkkkkkkkkkkTTTTTTTTTTTTTTTkkkkkkkkkkkkkkkkkkk...............
............kkssssssssssssssssssssssssssssssssssssssssssssssssskkss.............
............kkskkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkskkss.............
............kkskkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkskkss.............
............kkskkkkkkkkkkkeeeeeeeeeeeeeeeeeeeeeeeekkkkkkkkkkkkskkss.............
............kkskkkkkkkkkkkkkkkkkkkkkkkekkkkkkkkkkkkkkkkkkkkkkkskkss.............
............kkskkkkkkkkkkkkkkeeeeeeeeeeeeeeeeeeekkkkkkkkkkkkkkskkss.............
............kkskkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkskkss.............
............kkskkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkskkss.............
............kkssssssssssssssssssssssssssssssssssssssssssssssssskkss.............
............kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkss.............
............cssssssssssssssssssssssssssssssssssssssssssssssssssssss.............
............cccccccccccccccccccccccccccccccccccccccccccccccccccccss.............
.............ssssssssssssssssssssssssssssssssssssssssssssssssssssss.............
................................................................................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...................
................nwwwwwttttttttttttttttttttttttttttttttwwwwwwnss.................
................nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnss.................
..................sssssssssssssssssssssssssssssssssssssssssssss.................
................................................................................
)G";

// The farewell box on the cleared screen.
constexpr const char* kFarewellChars = R"G(
                                                                                
                                                                                
                                                                                
                                   Way Out                                      
              ┌───────────────────────────────────────────────┐                 
              │                                               │                 
              │                 folio-ng 1.00                 │                 
              │                                               │                 
              │            Norton Guides skeletons            │                 
              │         for Clipper and Harbour code,         │                 
              │          made from the FUNCTION and           │                 
              │         RETURN lines of .PRG sources          │                 
              │                                               │                 
              │       (c) 2026 The folio-ng developers        │                 
              │            Press any key to leave             │                 
              │                                               │                 
              └───────────────────────────────────────────────┘                 
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
                                                                                
)G";
// The farewell box sits on the W/N cleared screen: fill rows 3 to 17, columns 12 to 64, frame rows
// 4 and 16 and columns 14 and 62, and title cells 34 to 42 on row 3. The nine lines take rows 6 to
// 14, each centred over columns 15 to 61. "folio-ng 1.00" (13 characters) starts at column 32, and
// each " " line is a single B/W cell at column 38.
constexpr const char* kFarewellAttrs = R"G(
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
777777777777wwwwwwwwwwwwwwwwwwwwwwTTTTTTTTTwwwwwwwwwwwwwwwwwwwwww777777777777777
777777777777wwtttttttttttttttttttttttttttttttttttttttttttttttttwwss7777777777777
777777777777wwtwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwwwwwwwwwuuuuuuuuuuuuuwwwwwwwwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwwwwwwwwwwwwwwwuwwwwwwwwwwwwwwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwwwwuuuuuuuuuuuuuuuuuuuuuuuwwwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwuuuuuuuuuuuuuuuuuuuuuuuuuuuuuwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwwuuuuuuuuuuuuuuuuuuuuuuuuuuwwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwuuuuuuuuuuuuuuuuuuuuuuuuuuuuwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwwwwwwwwwwwwwwwuwwwwwwwwwwwwwwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwwwwuuuuuuuuuuuuuuuuuuuuuuwwwwwwwwwwwwwtwwss7777777777777
777777777777wwtwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwtwwss7777777777777
777777777777wwtttttttttttttttttttttttttttttttttttttttttttttttttwwss7777777777777
777777777777wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwss7777777777777
7777777777777ssssssssssssssssssssssssssssssssssssssssssssssssssssss7777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
77777777777777777777777777777777777777777777777777777777777777777777777777777777
)G";

TEST(StartTest, LeavesBackdropTitleAndCreditBox) {
  // The final screen must not depend on the read-me, since restoring the backdrop erases the
  // viewer.
  for (const char* readme : {kReadme, ""}) {
    Console con;
    ScriptedKeys keys(con, {});
    // Two colour pairs, so the check after RV_START covers the whole setting string and not just
    // its first pair.
    con.SetColor("W+/B,GR/N");
    const std::string before = con.SetColor();
    // Cursor hidden going in, so RV_START must be the one that shows it.
    con.SetCursor(0);
    RV_START(con, readme);
    EXPECT_EQ(Chars(con), kStartChars);
    EXPECT_EQ(AttrMap(con), kStartAttrs);
    // RV_START switches colours while drawing but hands back the caller's setting.
    EXPECT_EQ(con.SetColor(), before);
    EXPECT_TRUE(con.CursorVisible());
    ASSERT_EQ(keys.snapshots.size(), 1u);  // Esc left the viewer at once
    // The viewer waited with the cursor hidden.
    EXPECT_FALSE(keys.snapshots[0].cursor_visible);
  }
}

TEST(StartTest, ShowsTheReadmeInTheViewer) {
  Console con;
  ScriptedKeys keys(con, {});
  RV_START(con, kReadme);
  // With an empty script the only wait is the viewer's, so snapshot 0 shows the read-me.
  ASSERT_EQ(keys.snapshots.size(), 1u);
  EXPECT_EQ(keys.snapshots[0].chars, kViewerChars);
  EXPECT_EQ(keys.snapshots[0].attrs, kViewerAttrs);
}

TEST(StartTest, WithoutReadmeShowsTheEmptyWindow) {
  Console con;
  // Down and PgDn do not leave the viewer; the Esc after the script does, giving three waits.
  ScriptedKeys keys(con, {kKeyDown, kKeyPgDn});
  RV_START(con, "");
  ASSERT_EQ(keys.snapshots.size(), 3u);
  for (const Snapshot& s : keys.snapshots) {
    // Nothing to scroll, so each wait shows the same empty window.
    EXPECT_EQ(s.chars, kViewerEmptyChars);
    EXPECT_EQ(s.attrs, kViewerEmptyAttrs);
  }
}

// The pattern loops run past the screen: columns step by two up to MaxCol() + 1, and rows step by
// four with four rows each, reaching row 27. These checks confirm the last row and column still
// come out as expected.
TEST(StartTest, PatternEdges) {
  Console con;
  ScriptedKeys keys(con, {});
  RV_START(con, "");
  for (int c = 0; c < 80; ++c) {
    // Row 24 is 0 modulo 4 and takes the first pattern, row 23 the fourth; even columns get a
    // pattern's first character, odd columns its second.
    EXPECT_EQ(con.At(24, c).ch, c % 2 ? 0xB3 : 0xB0) << c;
    EXPECT_EQ(con.At(23, c).ch, c % 2 ? 0xC5 : 0xC4) << c;
  }
  // The write at column 78 puts the second character of each row's pattern in column 79.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(con.At(r, 79).ch, r % 4 == 3 ? 0xC5 : 0xB3) << r;
}

TEST(ScriptPromptTest, WindowAndLabelOverTheBackdrop) {
  Console con;
  ScriptedKeys keys(con, {});
  RV_START(con, "");
  // The colour setting as RV_START left it; drawing the prompt must not change it.
  const std::string colour = con.SetColor();
  DrawScriptPrompt(con);
  EXPECT_EQ(Chars(con), kPromptChars);
  EXPECT_EQ(AttrMap(con), kPromptAttrs);
  EXPECT_EQ(con.SetColor(), colour);
}

// The run up to the scanner: backdrop, prompt, then the working window.
class WorkingWindowTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so con_ exists before keys_ and tones_ register on it;
  // the presenter is installed in the body, before RV_START draws.
  WorkingWindowTest() : keys_(con_, {}), tones_(con_), view_(con_) {
    con_.set_presenter(&presenter_);
    RV_START(con_, "");
    DrawScriptPrompt(con_);
    // Message, NewMess, ScanLabel and ScanCounters each ask for one throttled present, four in
    // all.
    view_.Message();
    view_.NewMess(8, "Analyzing ... DATES.PRG");
    view_.ScanLabel();
    view_.ScanCounters(17, 240);
  }
  Console con_;
  ScriptedKeys keys_;
  ToneLog tones_;
  CountingPresenter presenter_;
  ScreenView view_;
};

TEST_F(WorkingWindowTest, StatusLineAndScannerCounters) {
  EXPECT_EQ(Chars(con_), kWorkingChars);
  EXPECT_EQ(AttrMap(con_), kWorkingAttrs);
  // Exactly the four ScreenView calls; RV_START and DrawScriptPrompt add no throttled presents.
  EXPECT_EQ(presenter_.throttled, 4);
}

TEST_F(WorkingWindowTest, ProgressBarOverwritesTheCounterLine) {
  view_.Bar();
  view_.UpdtBar(3, 7);  // 93 / 7 = 13.28: 13 cells
  // The bar replaces the lower part of the working window; the status line on row 8 stays.
  EXPECT_EQ(Chars(con_), kWorkingBarChars);
  EXPECT_EQ(AttrMap(con_), kWorkingBarAttrs);
  EXPECT_EQ(con_.At(13, 23).ch, 0xB2);
  EXPECT_EQ(con_.At(13, 23).attr, 0xB7);
}

TEST_F(WorkingWindowTest, ErrorBoxOverTheWorkingWindowThenPutBack) {
  // The working window before the error, kept for the comparison after the box closes.
  const std::string chars = Chars(con_);
  const std::string attrs = AttrMap(con_);
  view_.Error(3, {"No .PRG Files to analize", " ", "Correct Script File"});
  ASSERT_EQ(keys_.snapshots.size(), 2u);  // the read-me viewer, then the error box
  EXPECT_EQ(keys_.snapshots[1].chars, kErrorBoxChars);
  EXPECT_EQ(keys_.snapshots[1].attrs, kErrorBoxAttrs);
  // The error box waited with the cursor hidden.
  EXPECT_FALSE(keys_.snapshots[1].cursor_visible);
  // The tone sounds before the box is drawn.
  ASSERT_EQ(tones_.tones, (std::vector<std::pair<int, int>>{{300, 3}}));
  // The screen at the tone is still the working window, so nothing of the box was drawn yet.
  EXPECT_EQ(tones_.screens[0], chars);
  // After the key the box has restored everything under it and shown the cursor again.
  EXPECT_EQ(Chars(con_), chars);
  EXPECT_EQ(AttrMap(con_), attrs);
  EXPECT_TRUE(con_.CursorVisible());
}

TEST(FarewellTest, BoxOnTheClearedScreen) {
  Console con;
  // 'x' closes the farewell box, and FarewellBox returns that key code.
  ScriptedKeys keys(con, {'x'});
  con.Clear();
  // Cursor at the corner; the restored screen must match this exactly.
  con.MoveTo(0, 0);
  const std::string cleared = Chars(con);
  EXPECT_EQ(FarewellBox(con), 'x');
  ASSERT_EQ(keys.snapshots.size(), 1u);
  // The box as shown while it waited for the key.
  EXPECT_EQ(keys.snapshots[0].chars, kFarewellChars);
  EXPECT_EQ(keys.snapshots[0].attrs, kFarewellAttrs);
  // The box is gone after the key and the cleared screen is back.
  EXPECT_EQ(Chars(con), cleared);
}

// Checks the shape kFarewellChars relies on: nine lines, none over 36 characters, blank separator
// lines at indices 1 and 6, and a credit line of at most 45.
TEST(FarewellTest, NineLinesOfAtMost36WithBlankSecondAndSeventh) {
  const std::vector<std::string>& lines = FarewellLines();
  ASSERT_EQ(lines.size(), 9u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 36u) << line;
  EXPECT_EQ(lines[1], " ");
  EXPECT_EQ(lines[6], " ");
  EXPECT_LE(kCreditText.size(), 45u);
}

TEST(ProgressBarTest, CellsForDoneOfTotal) {
  struct Case {
    std::uint64_t done, total;
    int cells;
  } cases[] = {{3, 7, 13}, {15, 31, 15}, {0, 5, 0}, {5, 5, 31}, {6, 5, 31}, {1000, 3, 31}, {30, 31, 30}};
  for (const Case& c : cases) {
    Console con;
    // A fresh console per case, so no cells carry over from the previous one.
    RV_BAR(con);
    RV_UPDTBAR(con, c.done, c.total);
    int cells = 0;
    // Columns 23 to 53 are the 31 bar cells.
    for (int col = 23; col <= 53; ++col)
      if (con.At(13, col).ch == 0xB2) ++cells;
    EXPECT_EQ(cells, c.cells) << c.done << "/" << c.total;
    // Never over the frame.
    EXPECT_EQ(con.At(13, 54).ch, 0xB3) << c.done << "/" << c.total;
  }
}

// RV_UPDTBAR never clears, so a second bar depends on RV_BAR to blank the cells the first one
// filled.
TEST(ProgressBarTest, SecondBarClearsTheCellsOfTheFirst) {
  Console con;
  // The working window first, so the bar has its usual surround.
  RV_MESSAGE(con);
  RV_BAR(con);
  RV_UPDTBAR(con, 4, 4);
  // The screen with a full bar, for comparison after the redraw.
  const std::string first = Chars(con);
  RV_BAR(con);
  EXPECT_EQ(con.At(13, 23).ch, ' ');
  // RV_BAR's fill blanks the cell in BG/BG.
  EXPECT_EQ(con.At(13, 23).attr, 0x33);
  RV_UPDTBAR(con, 4, 4);
  // Redrawing the full bar reproduces the first screen exactly.
  EXPECT_EQ(Chars(con), first);
}

}  // namespace
}  // namespace folio
