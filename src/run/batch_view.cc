/*
 * Writes the batch run's status lines and error boxes as plain lines to one stream. Scan and
 * percent counters are redrawn in place on a single line, but only when the stream is a terminal.
 * Every plain line first clears any counter line still showing, so the two kinds never share a
 * line.
 */
#include "run/batch_view.h"

#include <unistd.h>

#include "core/text.h"

namespace folio {

std::string ErrorLine(int number, const std::vector<std::string>& lines) {
  // For number 3, PADL gives "  3", which makes "Error No.   3:". The first kept line follows a
  // single space, and later lines follow " / ".
  std::string out = "Error No. " + PADL(number, 3) + ":";
  const char* sep = " ";
  for (const std::string& line : lines) {
    if (line == " ") continue;
    out += sep;
    out += line;
    sep = " / ";
  }
  return out;
}

// Whether out is a terminal is decided once, at construction.
BatchView::BatchView(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) == 1) {}

BatchView::~BatchView() {
  ClearInPlace();
  std::fflush(out_);
}

void BatchView::Line(std::string_view text) {
  ClearInPlace();
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void BatchView::NewMess(int, std::string_view text) { Line(text); }

void BatchView::Error(int number, const std::vector<std::string>& lines) { Line(ErrorLine(number, lines)); }

void BatchView::ScanCounters(std::size_t recno, std::size_t count) {
  if (!terminal_) return;
  InPlace("Scanning ... " + std::to_string(recno) + " of " + std::to_string(count));
}

void BatchView::UpdtBar(std::size_t done, std::size_t total) {
  if (!terminal_ || total == 0) return;
  // done is clamped to total before scaling. For example, 1 of 3 shows 33%, and 5 of 3 shows 100%.
  const std::size_t percent = (done >= total ? total : done) * 100 / total;
  InPlace(std::to_string(percent) + "%");
}

// One line rewritten in place; a counter that did not change is not redrawn.
void BatchView::InPlace(const std::string& text) {
  if (in_place_ && text == last_) return;
  last_ = text;
  // A carriage return followed by the erase-to-end-of-line sequence wipes the previous counter
  // text before the new text is written.
  std::fputs("\r\x1b[K", out_);
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  in_place_ = true;
}

void BatchView::ClearInPlace() {
  if (!in_place_) return;
  std::fputs("\r\x1b[K", out_);
  in_place_ = false;
  last_.clear();
}

}  // namespace folio
