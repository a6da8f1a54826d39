/*
 * Shows a modal alert box centred on the console and waits for the user to choose Quit, Retry or
 * Default. Ask first saves the whole screen, the cursor visibility and the output position. It
 * then draws the box with the two alert lines cut into pieces of at most 70 characters. It redraws
 * the three buttons, highlighting the chosen one, until Enter or a button's letter gives an
 * answer. Finally it restores the screen, the position and the cursor visibility.
 */
#include "ui/screen_alert.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/windows.h"

namespace folio {

namespace {

constexpr const char* kBoxColour = "W+/R";
constexpr const char* kChosenColour = "W+/B";
// The widest text a line of the box holds: the box spans columns 2 to 77.
constexpr std::size_t kMaxText = 70;

struct Choice {
  const char* label;
  char letter;
  AlertChoice choice;
};
// The array order is the Left/Right order of the buttons; chosen indexes into it.
constexpr Choice kChoices[] = {
    {" Quit ", 'Q', AlertChoice::kQuit},
    {" Retry ", 'R', AlertChoice::kRetry},
    {" Default ", 'D', AlertChoice::kDefault},
};
constexpr int kChoiceGap = 3;

// The text in pieces of at most kMaxText characters.
void AddLine(std::vector<std::string>& lines, const std::string& text) {
  std::size_t at = 0;
  // A do-while, so an empty text still gives one empty line. A 150-character text gives pieces of
  // 70, 70 and 10.
  do {
    lines.push_back(text.substr(at, kMaxText));
    at += kMaxText;
  } while (at < text.size());
}

}  // namespace

AlertChoice ScreenAlert::Ask(const AlertInfo& info) {
  Console& con = console_;
  const std::string screen = con.SaveRegion(0, 0, con.MaxRow(), con.MaxCol());
  const int cursor = con.SetCursor(0);
  const int old_row = con.Row();
  const int old_col = con.Col();

  std::vector<std::string> lines;
  AddLine(lines, AlertLine1(info));
  AddLine(lines, AlertLine2(info));
  // Starting at minus one gap leaves gaps only between the labels: 6 + 7 + 9 + 2 * 3 = 28.
  int choices_width = -kChoiceGap;
  for (const Choice& c : kChoices) choices_width += static_cast<int>(std::string_view(c.label).size()) + kChoiceGap;
  int text_width = choices_width;
  for (const std::string& line : lines) text_width = std::max(text_width, static_cast<int>(line.size()));

  // Frame, a blank row, the lines, a blank row, the choices, frame; two
  // blank columns each side of the text.
  const int height = static_cast<int>(lines.size()) + 5;
  const int width = text_width + 6;
  // Integer division centres the box, putting any odd spare row or column below or to the right.
  const int top = (con.MaxRow() + 1 - height) / 2;
  const int left = (con.MaxCol() + 1 - width) / 2;
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  RV_DISPBOX(con, top, left, bottom, right, kBoxColour, 2, kBoxColour);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    RV_CENTER(con, lines[i], top + 2 + static_cast<int>(i), left, right, kBoxColour);
  }

  const int choices_row = bottom - 1;
  // The button row sits just above the bottom frame and is centred within the box.
  const int choices_col = left + (width - choices_width) / 2;
  int chosen = 0;
  std::optional<AlertChoice> answer;
  while (!answer) {
    int col = choices_col;
    for (int i = 0; i < 3; ++i) {
      con.MoveTo(choices_row, col);
      con.Write(kChoices[i].label, i == chosen ? kChosenColour : kBoxColour);
      col += static_cast<int>(std::string_view(kChoices[i].label).size()) + kChoiceGap;
    }
    const int key = con.WaitKey();
    if (key == kKeyLeft) {
      chosen = std::max(chosen - 1, 0);
    } else if (key == kKeyRight) {
      chosen = std::min(chosen + 1, 2);
    } else if (key == kKeyEnter) {
      answer = kChoices[chosen].choice;
    } else if (key > 0 && key < 256) {
      const char upper = static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
      for (const Choice& c : kChoices) {
        if (upper == c.letter) answer = c.choice;
      }
    }
  }

  // The screen is restored before the position, so the caller gets back its cursor row and column
  // unchanged.
  con.RestoreRegion(0, 0, con.MaxRow(), con.MaxCol(), screen);
  con.MoveTo(old_row, old_col);
  con.SetCursor(cursor);
  return *answer;
}

}  // namespace folio
