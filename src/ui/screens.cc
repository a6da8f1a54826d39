#include "ui/screens.h"

#include <algorithm>

#include "ui/viewer.h"
#include "ui/windows.h"

namespace folio {

namespace {

// The two-character background pattern of each row, by row number modulo 4.
constexpr std::string_view kPattern[4] = {"\xB0\xB3", "\xB1\xB3", "\xB2\xB3", "\xC4\xC5"};

constexpr int kBarCells = 31;

}  // namespace

const std::vector<std::string>& FarewellLines() {
  static const std::vector<std::string> lines = {
      "folio-ng 1.00",
      " ",
      "Norton Guides skeletons",
      "for Clipper and Harbour code,",
      "made from the FUNCTION and",
      "RETURN lines of .PRG sources",
      " ",
      std::string(kCreditText),
      "Press any key to leave",
  };
  return lines;
}

void RV_START(Console& con, std::string_view readme) {
  const std::string held = con.SetColor();
  con.SetColor("BG/B");
  // Writes that start off the screen (column 80, rows 25 to 27) show nothing.
  for (int c = 0; c <= con.MaxCol() + 1; c += 2)
    for (int r = 0; r <= con.MaxRow(); r += 4)
      for (int k = 0; k < 4; ++k) {
        con.MoveTo(r + k, c);
        con.Write(kPattern[k]);
      }
  RV_DISPBOX(con, 1, 14, 3, 62, "W/W", " ", "N/W");
  RV_CENTER(con, kStartTitle, 2, 14, 62, "N+/W");
  const std::string backdrop = con.SaveRegion(0, 0, con.MaxRow(), con.MaxCol());

  con.SetCursor(0);
  con.SetColor("GR+/R");
  RV_DISPBOX(con, 22, 19, 22, 57, "W/W", " ", "GR+/R");
  con.MoveTo(22, 20);
  con.Write(kStartKeys, "GR+/R");
  RV_DISPBOX(con, 5, 2, 19, 76, "R/R", " ", "GR+/R");
  ViewText(con, readme, 6, 3, 18, 75);
  con.RestoreRegion(0, 0, con.MaxRow(), con.MaxCol(), backdrop);

  RV_DISPBOX(con, 20, 16, 22, 60, "W/W", " ", "N/W");
  // Centred over the span of the title box, not the credit box's own.
  RV_CENTER(con, kCreditText, 21, 14, 62, "N+/W");
  con.SetColor(held);
  con.SetCursor(1);
}

void RV_BAR(Console& con) {
  con.MoveTo(11, 22);
  con.Write("0", "B/BG");
  con.MoveTo(11, 53);
  con.Write("100%", "B/BG");
  RV_FILLBOX(con, 12, 14, 14, 62, "BG/BG");
  con.DrawFrame(12, 22, 14, 54, 1, "W/BG");
  RV_CENTER(con, "50%", 11, 22, 54, "B/BG");
}

void RV_UPDTBAR(Console& con, std::uint64_t done, std::uint64_t total) {
  if (total == 0) return;
  // Capped at the bar's 31 cells: a count that runs past the total would
  // otherwise write over the frame and beyond it.
  const std::uint64_t n =
      done >= total ? kBarCells
                    : static_cast<std::uint64_t>(static_cast<unsigned __int128>(kBarCells) * done / total);
  if (n == 0) return;
  con.MoveTo(13, 23);
  con.Write(std::string(static_cast<std::size_t>(n), '\xB2'), "W*/BG");
}

void DrawScriptPrompt(Console& con) {
  RV_DISPBOX(con, 8, 14, 12, 62, "BG/BG", 1, "N+/BG", 1, "Script File", "R*/BG", "  ");
  con.MoveTo(10, 24);
  con.Write("Script File :", "W+/BG");
}

int FarewellBox(Console& con) {
  return RV_MESS(con, FarewellLines(), 4, 14, 16, 62, "B/W", true, "W/W", 1, "N+/W", 1, "Way Out", "R*/BG", "  ");
}

}  // namespace folio
