/*
 * Tests ScreenAlert against a real Console whose keys come from a script. The fixture paints a
 * known backdrop and parks the cursor. Ask then installs a fresh ScriptedKeys, runs the alert and
 * checks that every key was used. The tests compare the screen and attribute dumps caught at the
 * first key wait with goldens, and also check the returned choice and the console state after the
 * alert closes. The alert draws, waits for keys through the console and restores everything before
 * it returns, so a key wait is the only moment its box can be seen.
 */
#include "ui/screen_alert.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/keys.h"

namespace folio {
namespace {

// Hands out scripted keys and keeps the screen as it was at the first wait.
class ScriptedKeys : public KeySource {
 public:
  // Copies the script into a deque so keys can be taken from the front; the stored console
  // reference must outlive this object.
  ScriptedKeys(const Console& console, std::vector<int> keys) : console_(console), keys_(keys.begin(), keys.end()) {}
  int WaitKey() override {
    // Only the first wait is captured. By then the box is drawn with Quit lit, and later waits
    // would show the highlight moved.
    if (screens_.empty()) {
      screens_.push_back(console_.ToString());
      attrs_ = console_.AttrDump();
    }
    // Running out of keys records a failure but still returns 'Q', which takes Quit at once, so a
    // misbehaving alert ends instead of waiting forever.
    if (keys_.empty()) {
      ADD_FAILURE() << "the alert asked for more keys than the script holds";
      return 'Q';
    }
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // Keys not yet handed out; the fixture's Ask expects this to reach zero.
  std::size_t left() const { return keys_.size(); }
  // Valid only after at least one wait, since front() on an empty vector is undefined.
  const std::string& first_screen() const { return screens_.front(); }
  const std::string& first_attrs() const { return attrs_; }

 private:
  const Console& console_;
  std::deque<int> keys_;
  // Holds at most one entry, the character dump of the first wait.
  std::vector<std::string> screens_;
  // Attribute dump taken at the same moment as the first screen.
  std::string attrs_;
};

// Rows top to bottom of a screen dump.
std::vector<std::string> Rows(const std::string& dump, int top, int bottom) {
  // Walks the dump line by line from row 0 and keeps rows top to bottom inclusive; Rows(dump, 9,
  // 16) gives eight rows, matching the eight strings of the first golden.
  std::vector<std::string> rows;
  std::size_t at = 0;
  for (int row = 0; row <= bottom; ++row) {
    // Each row of the dump ends with a newline, and the next search starts just past it.
    const std::size_t end = dump.find('\n', at);
    if (row >= top) rows.push_back(dump.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

// These values show up in the box as "Error DBFNTX/1001  Open error: FOLIO.DBF" and "(DOS Error
// 2)".
const AlertInfo kOpenError{"DBFNTX", 1001, "Open error", "FOLIO.DBF", 2};

class ScreenAlertTest : public ::testing::Test {
 protected:
  // Paints a known backdrop and leaves the cursor at row 20, column 33, so
  // ScreenAndCursorArePutBack can tell whether the alert restores both.
  ScreenAlertTest() {
    console_.SetColor("BG/B");
    console_.Clear();
    console_.MoveTo(3, 7);
    console_.Write("under the box");
    console_.MoveTo(20, 33);
  }
  // Asks with the keys; every key must be used.
  AlertChoice Ask(const std::vector<int>& keys, const AlertInfo& info = kOpenError) {
    // A fresh script per call, so each case of a table test starts with only its own keys.
    keys_ = std::make_unique<ScriptedKeys>(console_, keys);
    console_.set_keys(keys_.get());
    ScreenAlert alert(console_);
    const AlertChoice choice = alert.Ask(info);
    // Also catches an alert that returned before reading its whole script.
    EXPECT_EQ(keys_->left(), 0u) << "the alert ended before its last key";
    return choice;
  }

  Console console_;
  std::unique_ptr<ScriptedKeys> keys_;
};

// The box is 46 cells wide from column 17, (80 - 46) / 2, with the choices on its sixth row and
// row 16 left blank under it.
TEST_F(ScreenAlertTest, BoxWithTheTwoLinesAndTheChoices) {
  Ask({kKeyEnter});
  EXPECT_EQ(Rows(keys_->first_screen(), 9, 16), (std::vector<std::string>{
      "                 ╔════════════════════════════════════════════╗                 ",
      "                 ║                                            ║                 ",
      "                 ║  Error DBFNTX/1001  Open error: FOLIO.DBF  ║                 ",
      "                 ║               (DOS Error 2)                ║                 ",
      "                 ║                                            ║                 ",
      "                 ║         Quit     Retry     Default         ║                 ",
      "                 ╚════════════════════════════════════════════╝                 ",
      "                                                                                ",
  }));
  // The box white on red with its shadow; Quit chosen first, white on blue.
  const std::vector<std::string> attrs = Rows(keys_->first_attrs(), 14, 16);
  // Reading the dump as two characters per cell, offset 34 is column 17. The six cells 26 to 31 in
  // white on blue are Quit with one space on either side.
  EXPECT_EQ(attrs[0].substr(34, 92),
            "4F4F4F4F4F4F4F4F4F1F1F1F1F1F1F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F");
  // Columns 63 and 64, just right of the box's last column 62, are shadow; 65 and 66 are the
  // backdrop again.
  EXPECT_EQ(attrs[0].substr(126, 8), "08081313");
  // On row 16 under the box, columns 17 and 18 keep the backdrop and the shadow starts at column
  // 19, two columns in.
  EXPECT_EQ(attrs[2].substr(34, 8), "13130808");
}

TEST_F(ScreenAlertTest, ScreenAndCursorArePutBack) {
  // Cursor shown before the alert, so the alert must show it again after hiding it.
  console_.SetCursor(1);
  const std::string screen = console_.SaveRegion();
  Ask({'r'});
  // Backdrop text and colours are back exactly as they were.
  EXPECT_EQ(console_.SaveRegion(), screen);
  EXPECT_TRUE(console_.CursorVisible());
  // The position the fixture set before the alert.
  EXPECT_EQ(console_.Row(), 20);
  EXPECT_EQ(console_.Col(), 33);
}

TEST_F(ScreenAlertTest, ChoicesByArrowsAndLetters) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    AlertChoice choice;
  };
  // Each case runs a full Ask with its own script, so a case that leaves keys unused fails on its
  // own.
  const std::vector<Case> cases = {
      {"Enter takes Quit, the first choice", {kKeyEnter}, AlertChoice::kQuit},
      {"Right to Retry", {kKeyRight, kKeyEnter}, AlertChoice::kRetry},
      {"Right twice to Default", {kKeyRight, kKeyRight, kKeyEnter}, AlertChoice::kDefault},
      {"Right stops at Default", {kKeyRight, kKeyRight, kKeyRight, kKeyEnter}, AlertChoice::kDefault},
      {"Left stops at Quit", {kKeyLeft, kKeyEnter}, AlertChoice::kQuit},
      {"Left back from Default", {kKeyRight, kKeyRight, kKeyLeft, kKeyEnter}, AlertChoice::kRetry},
      {"q", {'q'}, AlertChoice::kQuit},
      {"R", {'R'}, AlertChoice::kRetry},
      {"d after moving", {kKeyRight, 'd'}, AlertChoice::kDefault},
      {"other keys do nothing", {kKeyEsc, 'x', kKeyUp, kKeyTab, ' ', 'D'}, AlertChoice::kDefault},
  };
  // The description is printed with any failure so the failing case can be found.
  for (const Case& c : cases) EXPECT_EQ(Ask(c.keys), c.choice) << c.what;
}

// Checks the highlight at every wait rather than only the result, using a local KeySource that
// reads the console directly.
TEST_F(ScreenAlertTest, HighlightFollowsTheArrows) {
  std::vector<std::string> seen;
  // The attribute of the first cell of each choice at every wait.
  struct Watch : KeySource {
    Console* con;
    std::vector<std::string>* seen;
    // Right, Right, Enter: three waits, so three readings.
    std::deque<int> keys{kKeyRight, kKeyRight, kKeyEnter};
    int WaitKey() override {
      std::string s;
      // Columns 27, 36 and 46 are the first letters of Quit, Retry and Default; '*' marks the one
      // drawn in white on blue.
      for (int col : {27, 36, 46}) s += con->At(14, col).attr == 0x1F ? '*' : '.';
      seen->push_back(s);
      const int k = keys.front();
      keys.pop_front();
      return k;
    }
  } watch;
  watch.con = &console_;
  watch.seen = &seen;
  console_.set_keys(&watch);
  ScreenAlert alert(console_);
  EXPECT_EQ(alert.Ask(kOpenError), AlertChoice::kDefault);
  // Before the first key Quit is lit, after one Right Retry, after two Default.
  EXPECT_EQ(seen, (std::vector<std::string>{"*..", ".*.", "..*"}));
}

TEST_F(ScreenAlertTest, LongLineGoesOnOverTheNextRow) {
  AlertInfo info = kOpenError;
  // Sixty X's plus ".DBF" make a 64-character name, and with the 31-character "Error DBFNTX/1001
  // Open error: " the first line is 95 characters.
  info.file = std::string(60, 'X') + ".DBF";
  Ask({kKeyEnter}, info);
  const std::vector<std::string> rows = Rows(keys_->first_screen(), 8, 15);
  // The box grows to 76 cells, columns 2 to 77, and its top moves up to row 8 because it has one
  // row more than in the short case.
  EXPECT_EQ(rows[0], "  ╔══════════════════════════════════════════════════════════════════════════╗  ");
  // The first row takes 70 characters: the 31-character prefix and 39 X's.
  EXPECT_EQ(rows[2], "  ║  Error DBFNTX/1001  Open error: XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX  ║  ");
  // The remaining 21 X's and ".DBF" are centred on the next row.
  EXPECT_EQ(rows[3], "  ║                        XXXXXXXXXXXXXXXXXXXXX.DBF                         ║  ");
  EXPECT_EQ(rows[4], "  ║                              (DOS Error 2)                               ║  ");
  EXPECT_EQ(rows[6], "  ║                        Quit     Retry     Default                        ║  ");
  EXPECT_EQ(rows[7], "  ╚══════════════════════════════════════════════════════════════════════════╝  ");
}

}  // namespace
}  // namespace folio
