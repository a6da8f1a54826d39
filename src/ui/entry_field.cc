#include "ui/entry_field.h"

#include <algorithm>

#include "core/text.h"

namespace folio {

namespace {

bool Blank(char c) { return c == ' '; }

// The pair of a colour string at index (0 standard, 1 enhanced), blanks and
// all; a missing pair is empty.
std::string PairAt(std::string_view colours, int index) {
  for (int i = 0; i < index; ++i) {
    const std::size_t comma = colours.find(',');
    if (comma == std::string_view::npos) return "";
    colours.remove_prefix(comma + 1);
  }
  return std::string(colours.substr(0, colours.find(',')));
}

}  // namespace

EntryField::EntryField(std::string_view picture, std::string_view colours)
    : standard_(PairAt(colours, 0)), enhanced_(PairAt(colours, 1)) {
  bool all_upper = false;
  if (!picture.empty() && picture[0] == '@') {
    const std::size_t end = picture.find(' ');
    const std::string_view functions = picture.substr(1, end == std::string_view::npos ? picture.npos : end - 1);
    // The scroll width (S) only matters when it is less than the positions.
    all_upper = functions.find('!') != std::string_view::npos;
    picture = end == std::string_view::npos ? std::string_view() : picture.substr(end + 1);
  }
  for (char c : picture) upper_.push_back(all_upper || c == '!');
  if (enhanced_.empty()) enhanced_ = standard_;
}

void EntryField::ShowMode(Console& console) const {
  console.MoveTo(0, 60);
  console.Write(insert_ ? "Ins" : "   ");
}

EntryResult EntryField::Edit(Console& console, int row, int col, std::string_view text) {
  const int w = width();
  std::string buf(text.substr(0, static_cast<std::size_t>(w)));
  buf.resize(static_cast<std::size_t>(w), ' ');
  const std::string original = buf;
  int pos = 0;

  // Removes the characters [from, to) and fills the field up with blanks.
  auto erase = [&](int from, int to) {
    buf.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    buf.resize(static_cast<std::size_t>(w), ' ');
  };
  auto show = [&](const std::string& colour) {
    console.MoveTo(row, col);
    console.Write(buf, colour);
  };

  const int old_cursor = console.SetCursor(1);
  ShowMode(console);
  int key = kKeyNone;
  while (w > 0) {
    show(enhanced_);
    console.MoveTo(row, col + pos);
    key = console.WaitKey();
    if (key == kKeyEnter || key == kKeyPgUp || key == kKeyPgDn || key == kKeyCtrlW || key == kKeyCtrlEnd ||
        key == kKeyEsc) {
      break;
    }
    if (key >= 32 && key <= 255) {
      std::string c(1, static_cast<char>(key));
      if (upper_[static_cast<std::size_t>(pos)]) c = UPPER(c);
      if (insert_) {
        buf.insert(static_cast<std::size_t>(pos), c);
        buf.resize(static_cast<std::size_t>(w));
      } else {
        buf[static_cast<std::size_t>(pos)] = c[0];
      }
      // Confirm mode: on the last position the cursor stays where it is.
      pos = std::min(pos + 1, w - 1);
      continue;
    }
    switch (key) {
      case kKeyLeft: pos = std::max(pos - 1, 0); break;
      case kKeyRight: pos = std::min(pos + 1, w - 1); break;
      case kKeyHome: pos = 0; break;
      case kKeyEnd: {
        // Behind the last character that is not blank, within the field.
        const std::size_t last = buf.find_last_not_of(' ');
        pos = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, w - 1);
        break;
      }
      case kKeyCtrlLeft: {
        int p = pos;
        while (p > 0 && Blank(buf[p - 1])) --p;
        while (p > 0 && !Blank(buf[p - 1])) --p;
        pos = p;
        break;
      }
      case kKeyCtrlRight: {
        int p = pos;
        while (p < w && !Blank(buf[p])) ++p;
        while (p < w && Blank(buf[p])) ++p;
        if (p < w) pos = p;  // no word further right: the cursor stays
        break;
      }
      case kKeyBackspace:
        if (pos > 0) {
          erase(pos - 1, pos);
          --pos;
        }
        break;
      case kKeyDel: erase(pos, pos + 1); break;
      case kKeyCtrlT: {
        // The rest of the word under the cursor and the blanks after it.
        int p = pos;
        while (p < w && !Blank(buf[p])) ++p;
        while (p < w && Blank(buf[p])) ++p;
        erase(pos, p);
        break;
      }
      case kKeyCtrlY: erase(pos, w); break;
      case kKeyCtrlBackspace: {
        // The blanks left of the cursor and the word before them.
        int p = pos;
        while (p > 0 && Blank(buf[p - 1])) --p;
        while (p > 0 && !Blank(buf[p - 1])) --p;
        erase(p, pos);
        pos = p;
        break;
      }
      case kKeyIns:
        insert_ = !insert_;
        ShowMode(console);
        break;
      case kKeyCtrlU:
        buf = original;
        pos = 0;
        break;
      default: break;  // Up, Down, Tab, Shift-Tab, Ctrl-Home and the rest: nothing
    }
  }
  if (key == kKeyEsc) buf = original;
  show(standard_);
  console.SetCursor(old_cursor);
  return {buf, key};
}

}  // namespace folio
