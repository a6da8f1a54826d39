/*
 * Splits a text into display lines and shows them in a scrollable window. The WrappedText
 * constructor scans the text once and records only the byte offset where each line starts. Line
 * later re-reads the bytes between two starts, drops the line end and expands tabs. ViewText
 * builds a WrappedText one column narrower than the window, redraws every row after each key, and
 * keeps the first shown line within 0..last_first.
 */
#include "ui/viewer.h"

#include <algorithm>

#include "ui/keys.h"

namespace folio {

namespace {

constexpr int kTabSize = 4;

}  // namespace

WrappedText::WrappedText(std::string_view text, int width) : text_(text), width_(std::max(width, 1)) {
  const std::size_t n = text_.size();
  std::size_t pos = 0;
  while (pos < n) {
    starts_.push_back(pos);
    const std::size_t begin = pos;
    std::size_t brk = std::string_view::npos;  // the last blank or tab of the line so far
    std::size_t end = n;
    int col = 0;
    for (std::size_t i = begin; i < n; ++i) {
      const char b = text_[i];
      if (b == '\n') {
        end = i + 1;
        break;
      }
      if (b == '\r' && i + 1 < n && text_[i + 1] == '\n') {
        end = i + 2;
        break;
      }
      if (b == '\t') {
        brk = i;
        col = col - col % kTabSize + kTabSize;
      } else {
        if (b == ' ') brk = i;
        ++col;
      }
      // With width 10 and "aaaa bbbb cccc", the c at index 10 makes col 11 and the last blank is
      // at index 9. The line therefore ends at 10, keeping its blank, and the next line starts at
      // "cccc". With no usable blank, the line is cut before the byte that overflowed.
      if (col > width_) {
        // The next line starts over from the break, never more than a line
        // length back, so the pass stays linear in the size of the text.
        end = (brk != std::string_view::npos && brk != begin) ? brk + 1 : i;
        break;
      }
    }
    // Ensures progress of at least one byte, for example when a blank or a tab in the first column
    // already overflows a narrow width.
    pos = std::max(end, begin + 1);
  }
}

std::string WrappedText::Line(std::size_t i) const {
  std::size_t begin = starts_[i];
  std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.size();
  if (end > begin && text_[end - 1] == '\n') {
    --end;
    if (end > begin && text_[end - 1] == '\r') --end;
  }
  // A wrapping blank stays in its line, so up to width + 1 cells are produced; a tab that runs
  // past that is cut by the resize below.
  const std::size_t cells = static_cast<std::size_t>(width_) + 1;
  std::string out;
  for (std::size_t p = begin; p < end && out.size() < cells; ++p) {
    if (text_[p] == '\t')
      out.append(kTabSize - out.size() % kTabSize, ' ');
    else
      out += text_[p];
  }
  if (out.size() > cells) out.resize(cells);
  return out;
}

void ViewText(Console& con, std::string_view text, int top, int left, int bottom, int right) {
  const int height = std::max(bottom - top + 1, 1);
  const std::size_t page = static_cast<std::size_t>(height);
  const std::size_t cells = static_cast<std::size_t>(std::max(right - left + 1, 1));
  const WrappedText lines(text, right - left);
  // This is the largest first line that still fills the window: 30 lines in 3 rows give 27, so End
  // shows the last three lines.
  const std::size_t last_first = lines.size() > page ? lines.size() - page : 0;
  std::size_t first = 0;
  while (true) {
    for (int r = 0; r < height; ++r) {
      const std::size_t index = first + static_cast<std::size_t>(r);
      std::string row = index < lines.size() ? lines.Line(index) : std::string();
      row.resize(cells, ' ');
      con.MoveTo(top + r, left);
      con.Write(row);
    }
    switch (con.WaitKey()) {
      case kKeyEsc:
        return;
      case kKeyUp:
        if (first > 0) --first;
        break;
      case kKeyDown:
        if (first < last_first) ++first;
        break;
      case kKeyPgUp:
        first = first > page ? first - page : 0;
        break;
      case kKeyPgDn:
        first = std::min(first + page, last_first);
        break;
      case kKeyHome:
        first = 0;
        break;
      case kKeyEnd:
        first = last_first;
        break;
      default:
        break;
    }
  }
}

}  // namespace folio
