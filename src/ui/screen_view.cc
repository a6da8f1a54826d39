#include "ui/screen_view.h"

#include <cstdint>

#include "core/text.h"
#include "ui/screens.h"
#include "ui/windows.h"

namespace folio {

void ScreenView::Message() {
  RV_MESSAGE(con_);
  con_.Refresh(false);
}

void ScreenView::NewMess(int row, std::string_view text) {
  RV_NEWMESS(con_, row, text);
  con_.Refresh(false);
}

void ScreenView::ScanLabel() {
  con_.MoveTo(12, 23);
  con_.Write("Scanning ...         of", "W+/BG");
  con_.Refresh(false);
}

void ScreenView::ScanCounters(std::size_t recno, std::size_t count) {
  con_.MoveTo(12, 36);
  con_.Write(PADL(static_cast<std::int64_t>(recno), 6), "B+/BG");
  con_.MoveTo(12, 48);
  con_.Write(PADL(static_cast<std::int64_t>(count), 6), "B+/BG");
  con_.Refresh(false);
}

void ScreenView::Bar() {
  RV_BAR(con_);
  con_.Refresh(false);
}

void ScreenView::UpdtBar(std::size_t done, std::size_t total) {
  RV_UPDTBAR(con_, done, total);
  con_.Refresh(false);
}

void ScreenView::Error(int number, const std::vector<std::string>& lines) {
  if (lines.size() == 1)
    RV_ERROR(con_, number, lines.front());
  else
    RV_ERROR(con_, number, lines);
  con_.Refresh(false);
}

void ScreenView::DoneBee() { RV_DONEBEE(con_); }

void ScreenView::WaitKey() { con_.WaitKey(); }

}  // namespace folio
