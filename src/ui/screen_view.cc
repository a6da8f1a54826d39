/*
 * Implements ScreenView by handing each report to the matching RV_ drawing routine on the shared
 * console and then calling Refresh(false), a throttled present. DoneBee and WaitKey skip the
 * refresh. The scanner counters are drawn for every scanned line, so they are formatted into stack
 * buffers rather than heap strings.
 */
#include "ui/screen_view.h"

#include <charconv>
#include <cstdint>
#include <cstring>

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

namespace {

// PADL(n, 6) without a heap text: the counters are drawn for every line scanned.
std::string_view Padl6(std::size_t n, char (&buf)[24]) {
  // Twenty-four characters hold any size_t in decimal.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  const std::size_t len = static_cast<std::size_t>(end - digits);
  // Longer numbers keep their leading digits: 1234567 shows as 123456.
  if (len >= 6) {
    std::memcpy(buf, digits, 6);  // PADL keeps the first six characters
  } else {
    // Shorter ones are right-aligned: 7 becomes five spaces and "7".
    std::memset(buf, ' ', 6 - len);
    std::memcpy(buf + 6 - len, digits, len);
  }
  // The view points into the caller's buffer and is valid only while that buffer lives and is not
  // reused.
  return std::string_view(buf, 6);
}

}  // namespace

void ScreenView::ScanCounters(std::size_t recno, std::size_t count) {
  // Parsed once, on the first call.
  static const unsigned char attr = ParseColourPair("B+/BG");
  char buf[24];
  con_.MoveTo(12, 36);
  // One buffer serves both counters, because each view is written out before the next Padl6
  // overwrites it.
  con_.WriteInAttr(Padl6(recno, buf), attr);
  con_.MoveTo(12, 48);
  con_.WriteInAttr(Padl6(count, buf), attr);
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
  // Only exactly one line takes the text form; an empty list takes the list form.
  if (lines.size() == 1)
    RV_ERROR(con_, number, lines.front());
  else
    RV_ERROR(con_, number, lines);
  con_.Refresh(false);
}

void ScreenView::DoneBee() { RV_DONEBEE(con_); }

void ScreenView::WaitKey() { con_.WaitKey(); }

}  // namespace folio
