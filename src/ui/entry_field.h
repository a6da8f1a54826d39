// The one-line entry field of the script prompt, edited on the console with
// the keys of the keyboard. Confirm mode is on: filling the last position does
// not end the field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"
#include "ui/keys.h"

namespace folio {

// What an edit gives back.
struct EntryResult {
  std::string text;    // the field's text, one character per position
  int key = kKeyNone;  // the key that ended the field
};

// An entry field of a picture such as "@S80 !!!!!!!!!!!!!!!!" (functions after
// "@" up to the first blank: S and a scroll width, "!" for all positions;
// then one template character per position, "!" turning a typed letter into
// upper case) and a colour string whose first pair colours the field when it
// is not being edited and whose second pair colours it while it is. The
// insert mode belongs to the object and outlasts each edit, so the caller
// keeps the object for as long as the mode is to last.
class EntryField {
 public:
  explicit EntryField(std::string_view picture = "@S80 !!!!!!!!!!!!!!!!", std::string_view colours = "W+/BG, R/W");

  // Edits text (cut or padded with blanks to the positions) at row, col until
  // Enter, PgUp, PgDn, Ctrl-W (or Ctrl-End, the same key on the PC) keeps it
  // or Esc gives back the text as it came in. The cursor is shown on the
  // field while it is edited; its visibility is put back afterwards.
  EntryResult Edit(Console& console, int row, int col, std::string_view text);

  // True in insert mode, false in overstrike mode (the mode of a new field).
  bool insert() const { return insert_; }
  // The number of positions.
  int width() const { return static_cast<int>(upper_.size()); }

 private:
  // "Ins" or three blanks at row 0, column 60 in the standard colour.
  void ShowMode(Console& console) const;

  std::vector<bool> upper_;  // per position: letters become upper case
  std::string standard_;     // colour pair when not edited
  std::string enhanced_;     // colour pair while edited
  bool insert_ = false;
};

}  // namespace folio
