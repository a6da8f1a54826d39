/*
 * Tests ScreenView against a Console whose key source, tone device and presenter are one recording
 * object. The tests check what each report draws, which tones sound, and that each drawing call
 * asks for one throttled present.
 */
#include "ui/screen_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/keys.h"

namespace folio {
namespace {

std::string Span(const Console& con, int row, int from, int to) {
  std::string out;
  // Converts each cell code to its glyph so spans compare with readable strings.
  for (int c = from; c <= to; ++c) out += Cp437Glyph(con.At(row, c).ch);
  return out;
}

class Devices : public KeySource, public ToneDevice, public Presenter {
 public:
  // Registers itself as all three devices, so one object records keys, tones and presents.
  explicit Devices(Console& con) : con_(con) {
    con.set_keys(this);
    con.set_tone(this);
    con.set_presenter(this);
  }
  int WaitKey() override {
    // Records rows 9 to 11, columns 15 to 61, at each wait and answers 'k'.
    rows.push_back({Span(con_, 9, 15, 61), Span(con_, 10, 15, 61), Span(con_, 11, 15, 61)});
    return 'k';
  }
  void Tone(int hertz, int ticks) override { tones.emplace_back(hertz, ticks); }
  void Present(bool force) override { (force ? forced : throttled)++; }

  std::vector<std::vector<std::string>> rows;  // rows 9 to 11 of the box at each key wait
  std::vector<std::pair<int, int>> tones;
  int forced = 0;
  int throttled = 0;

 private:
  Console& con_;
};

std::string Centred(const std::string& text, int col) {
  // A 47-cell row for columns 15 to 61 with the text placed from column col; col 15 with an empty
  // text gives a blank row.
  std::string row(47, ' ');
  row.replace(static_cast<std::size_t>(col - 15), text.size(), text);
  return row;
}

TEST(ScreenViewTest, ErrorShowsOneLineAsATextAndSeveralAsAList) {
  Console con;
  Devices dev(con);
  ScreenView view(con);
  view.Message();
  // A single line goes on the middle row 10, starting at column 27.
  view.Error(1, {"X.FNG doesn't exist !!!"});
  view.Error(5, {"No Name for NG database", " ", "Correct Script File"});
  ASSERT_EQ(dev.rows.size(), 2u);
  EXPECT_EQ(dev.rows[0], (std::vector<std::string>{Centred("", 15), Centred("X.FNG doesn't exist !!!", 27),
                                                   Centred("", 15)}));
  // Three lines fill rows 9 to 11.
  EXPECT_EQ(dev.rows[1], (std::vector<std::string>{Centred("No Name for NG database", 27), Centred("", 15),
                                                   Centred("Correct Script File", 29)}));
  // Each error sounds one tone and Message sounds none.
  EXPECT_EQ(dev.tones, (std::vector<std::pair<int, int>>{{300, 3}, {300, 3}}));
}

TEST(ScreenViewTest, EveryDrawingLetsTheTerminalShowIt) {
  Console con;
  Devices dev(con);
  ScreenView view(con);
  view.Message();
  view.NewMess(8, "Creating FOLIO.DBF");
  view.ScanLabel();
  view.ScanCounters(1234567, 3);  // six places: a longer number is cut like PADL
  view.Bar();
  view.UpdtBar(1, 2);
  // Six drawing calls, six throttled presents, none forced.
  EXPECT_EQ(dev.throttled, 6);
  EXPECT_EQ(dev.forced, 0);
  EXPECT_EQ(Span(con, 8, 29, 46), "Creating FOLIO.DBF");
  std::string bar = "│";
  for (int i = 0; i < 15; ++i) bar += "▓";  // 31 x 1 / 2 = 15.5 cells
  // Column 22 is the bar frame; cells 23 to 37 are filled and 38 to 40 stay blank.
  EXPECT_EQ(Span(con, 13, 22, 40), bar + "   ");

  view.DoneBee();
  view.WaitKey();
  // No error was shown, so all four tones come from DoneBee.
  EXPECT_EQ(dev.tones, (std::vector<std::pair<int, int>>{{300, 3}, {100, 3}, {200, 5}, {400, 5}}));
  // Only WaitKey waited; DoneBee does not wait.
  EXPECT_EQ(dev.rows.size(), 1u);
}

TEST(ScreenViewTest, ScannerLabelAndCounters) {
  Console con;
  ScreenView view(con);
  view.Message();
  view.ScanLabel();
  view.ScanCounters(7, 12345);
  // The label from column 23 and the two counters right-aligned in six places at columns 36 and
  // 48.
  EXPECT_EQ(Span(con, 12, 23, 53), "Scanning ...      7  of   12345");
  EXPECT_EQ(con.At(12, 23).attr, 0x3F);
  EXPECT_EQ(con.At(12, 35).attr, 0x3F);
  EXPECT_EQ(con.At(12, 36).attr, 0x39);
  EXPECT_EQ(con.At(12, 41).attr, 0x39);
  EXPECT_EQ(con.At(12, 44).attr, 0x3F);
  // Column 46, between the label's "of" and the count, keeps the window fill.
  EXPECT_EQ(con.At(12, 46).attr, 0x33);
  EXPECT_EQ(con.At(12, 48).attr, 0x39);
  view.ScanCounters(1234567, 3);
  EXPECT_EQ(Span(con, 12, 36, 41), "123456");
}

}  // namespace
}  // namespace folio
