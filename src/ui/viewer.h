// The read-only text viewer of the read-me window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

namespace folio {

// The lines of a text as the viewer shows them. A line ends at CR LF and at a
// lone LF; a longer line is wrapped after the last blank or tab that keeps it
// within the line length (a blank in its first column does not count), and a
// word longer than a line is cut. A tab advances to the next multiple of 4.
// The line starts are found in one pass; a line's cells are laid out only
// when asked for. The text must outlive the object.
class WrappedText {
 public:
  WrappedText(std::string_view text, int width);

  std::size_t size() const { return starts_.size(); }
  // Line i laid out in cells, tabs as blanks: at most width + 1 bytes (a
  // wrapping blank may stand just past the line length).
  std::string Line(std::size_t i) const;

 private:
  std::string_view text_;
  int width_;
  std::vector<std::size_t> starts_;
};

// Shows the text in the window (top, left, bottom, right) in the standard
// colour, starting with its first line, with the line length one less than
// the window width. Up and Down move the view by a line, PgUp and PgDn by a
// window height, Home and End to the first and the last page; Esc ends.
void ViewText(Console& con, std::string_view text, int top, int left, int bottom, int right);

}  // namespace folio
