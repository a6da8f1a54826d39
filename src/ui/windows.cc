/*
 * Draws windows, message boxes and drop shadows on a Console, and plays the alert tones. Region
 * buffers from SaveRegion alternate character and attribute bytes; REPLATTR and DELATTR rewrite
 * them, and SHADOW recolours a saved strip and writes it back. RV_MESS sizes a box to its
 * WindowText and draws it through RV_DISPBOX, which fills via RV_FILLBOX, frames, titles with
 * RV_CENTER and shadows. RV_MESS then centres the content with RV_FIT, waits for a key and
 * restores the saved screen. RV_ERROR and RV_MESSAGE are fixed layouts built from these.
 */
#include "ui/windows.h"

#include <algorithm>

#include "core/rv_default.h"
#include "core/text.h"

namespace folio {

std::string REPLATTR(std::string_view buffer, std::optional<std::int64_t> attr) {
  // Only the low byte of attr is kept: 0x1234 writes 0x34 into each attribute position.
  const char a = static_cast<char>(static_cast<unsigned char>(RV_DEFAULT(attr, 0) & 0xFF));
  std::string out(buffer);
  for (std::size_t i = 1; i < out.size(); i += 2) out[i] = a;
  return out;
}

std::string DELATTR(std::string_view buffer) {
  std::string out;
  out.reserve(buffer.size() / 2);
  // The i + 1 bound drops a trailing odd byte, so a 5-byte buffer yields 2 characters.
  for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) out += buffer[i];
  return out;
}

void SHADOW(Console& con, std::optional<int> top_arg, std::optional<int> left_arg, std::optional<int> bottom_arg,
            std::optional<int> right_arg, std::optional<int> attr_arg) {
  const int top = RV_DEFAULT(top_arg, 0);
  const int left = RV_DEFAULT(left_arg, 0);
  const int bottom = RV_DEFAULT(bottom_arg, con.MaxRow());
  const int right = RV_DEFAULT(right_arg, con.MaxCol());
  const int attr = RV_DEFAULT(attr_arg, con.IsColor() ? 8 : 7);

  // The shadow row is dropped when the box already reaches the last screen row. The shadow columns
  // narrow from two to one, or to none, as the right edge nears the last column.
  const int shadow_bottom = bottom == con.MaxRow() ? bottom : bottom + 1;
  int shadow_right = right + 2;
  if (right == con.MaxCol())
    shadow_right = right;
  else if (right + 1 == con.MaxCol())
    shadow_right = right + 1;

  // Only the attribute bytes change; the characters under the shadow stay.
  if (shadow_right != right) {
    // This is the right strip: from the row under the top down to the shadow row, in the columns
    // just right of the box. For a box on rows 6..14 and columns 14..62, away from the edges, it
    // covers rows 7..15 and columns 63..64.
    std::string buf = con.SaveRegion(top + 1, right + 1, shadow_bottom, shadow_right);
    con.RestoreRegion(top + 1, right + 1, shadow_bottom, shadow_right, REPLATTR(buf, attr));
  }
  if (shadow_bottom != bottom) {
    // This is the bottom strip: the shadow row from left + 2 to right. Together with the right
    // strip, the shadow appears shifted two columns right.
    std::string buf = con.SaveRegion(shadow_bottom, left + 2, shadow_bottom, right);
    con.RestoreRegion(shadow_bottom, left + 2, shadow_bottom, right, REPLATTR(buf, attr));
  }
}

int RV_COL2NUM(std::string_view name) {
  // Containment, in this order: a name that is part of an earlier text gets
  // that text's number ("+" is 8, "GB" is 0).
  static constexpr const char* kNames[16] = {"N",  "B",  "G",  "BG",  "R",  "RB",  "GR",  "W",
                                             "N+", "B+", "G+", "BG+", "R+", "RB+", "GR+", "W+"};
  const std::string upper = UPPER(name);
  for (int i = 0; i < 16; ++i)
    if (Contains(upper, kNames[i])) return i;
  return 0;
}

void RV_FILLARE(Console& con, std::optional<int> top_arg, std::optional<int> left_arg,
                std::optional<int> bottom_arg, std::optional<int> right_arg,
                std::optional<std::string_view> colour_arg) {
  // held keeps the setting returned by SetColor() and is put back last, so the fill colour does
  // not carry over to later writes.
  const std::string held = con.SetColor();
  const int top = RV_DEFAULT(top_arg, 0);
  const int left = RV_DEFAULT(left_arg, 0);
  const int bottom = RV_DEFAULT(bottom_arg, con.MaxRow());
  const int right = RV_DEFAULT(right_arg, con.MaxCol());
  con.SetColor(RV_DEFAULT(colour_arg, held));
  con.Clear(top, left, bottom, right);
  con.MoveTo(top, left);
  con.SetColor(held);
}

void RV_FILLBOX(Console& con, std::optional<int> top_arg, std::optional<int> left_arg,
                std::optional<int> bottom_arg, std::optional<int> right_arg,
                std::optional<std::string_view> colour_arg) {
  const std::string held = con.SetColor();
  // With the defaults -1 and MaxRow/MaxCol + 1, the inside left after the one-cell inset below is
  // the whole screen.
  const int top = RV_DEFAULT(top_arg, -1);
  const int left = RV_DEFAULT(left_arg, -1);
  const int bottom = RV_DEFAULT(bottom_arg, con.MaxRow() + 1);
  const int right = RV_DEFAULT(right_arg, con.MaxCol() + 1);
  con.SetColor(RV_DEFAULT(colour_arg, "W/W"));
  con.Clear(top + 1, left + 1, bottom - 1, right - 1);
  con.MoveTo(top + 1, left + 1);
  con.SetColor(held);
}

void RV_DISPBOX(Console& con, std::optional<int> top_arg, std::optional<int> left_arg,
                std::optional<int> bottom_arg, std::optional<int> right_arg,
                std::optional<std::string_view> fill_colour, std::optional<Console::FrameType> frame,
                std::optional<std::string_view> frame_colour, std::optional<int> margin_arg,
                std::optional<std::string_view> title, std::optional<std::string_view> title_colour,
                std::optional<std::string_view> brackets_arg, std::optional<bool> shadow,
                std::optional<std::string_view> shadow_name) {
  const int top = RV_DEFAULT(top_arg, 0);
  const int left = RV_DEFAULT(left_arg, 0);
  const int bottom = RV_DEFAULT(bottom_arg, con.MaxRow());
  const int right = RV_DEFAULT(right_arg, con.MaxCol());
  const int k = RV_DEFAULT(margin_arg, 0);
  const std::string_view brackets = RV_DEFAULT(brackets_arg, "  ");

  if (k == 0) {
    RV_FILLBOX(con, top, left, bottom, right, RV_DEFAULT(fill_colour, "W/W"));
  } else {
    // m = k + 1 offsets RV_FILLBOX's one-cell inset. For k = 1, the filled inside spans rows top -
    // 1..bottom + 1 and columns left - 2..right + 2.
    const int m = k + 1;
    RV_FILLBOX(con, top - m, left - m - 1, bottom + m, right + m + 1, RV_DEFAULT(fill_colour, "W/W"));
  }
  con.DrawFrame(top, left, bottom, right, RV_DEFAULT(frame, Console::FrameType(2)),
                RV_DEFAULT(frame_colour, "W/N"));
  if (title) {
    std::string text;
    // The title sits between the first bracket character and all the rest, so "[]" gives "[title]"
    // and an empty bracket string gives the bare title.
    if (!brackets.empty()) text += brackets[0];
    text += *title;
    if (brackets.size() > 1) text += brackets.substr(1);
    RV_CENTER(con, text, k == 0 ? top : top - 1, left, right, RV_DEFAULT(title_colour, "W/N"));
  }
  if (RV_DEFAULT(shadow, true)) {
    const int attr = RV_COL2NUM(RV_DEFAULT(shadow_name, "N+"));
    // With a margin, the shadow is cast by the filled area (rows top - k to bottom + k, right edge
    // right + k + 1) rather than by the frame.
    if (k == 0)
      SHADOW(con, top, left, bottom, right, attr);
    else
      SHADOW(con, top - k, left - k - 2, bottom + k, right + k + 1, attr);
  }
}

void RV_CENTER(Console& con, const WindowText& value, std::optional<int> row, std::optional<int> left_arg,
               std::optional<int> right_arg, std::optional<std::string_view> colour) {
  // Lists and default-made values are ignored here; only a single text or number is centred.
  if (value.kind() != WindowText::Kind::kText && value.kind() != WindowText::Kind::kNumber) return;
  const std::string& text = value.text();
  const double left = RV_DEFAULT(left_arg, 0);
  const double right = RV_DEFAULT(right_arg, con.MaxCol());
  // Halves are kept; move to truncates toward zero, so a text one column too
  // wide for the screen still starts at column 0.
  con.MoveTo(RV_DEFAULT(row, 12), (left + right + 1 - static_cast<double>(text.size())) / 2);
  con.Write(text, RV_DEFAULT(colour, "W/N"));
}

void RV_FIT(Console& con, const WindowText& value, std::optional<int> top_arg, std::optional<int> left_arg,
            std::optional<int> bottom_arg, std::optional<int> right_arg,
            std::optional<std::string_view> colour_arg) {
  const double top = RV_DEFAULT(top_arg, 0);
  const double left = RV_DEFAULT(left_arg, 0);
  const double bottom = RV_DEFAULT(bottom_arg, con.MaxRow());
  const double right = RV_DEFAULT(right_arg, con.MaxCol());
  const std::string_view colour = RV_DEFAULT(colour_arg, "W/W");
  // Every half is added before the sum is truncated.
  switch (value.kind()) {
    case WindowText::Kind::kText:
    case WindowText::Kind::kNumber: {
      const double len = static_cast<double>(value.text().size());
      // For example, box rows 7..14, columns 15..62 and a 10-character text give row 3.5 + 7 =
      // 10.5 and column 23.5 + 15 - 5 = 33.5, handed to MoveTo unrounded.
      con.MoveTo((bottom - top) / 2 + top, (right - left) / 2 + left - len / 2);
      con.Write(value.text(), colour);
      break;
    }
    case WindowText::Kind::kList: {
      const std::vector<std::string>& lines = value.lines();
      const double n = static_cast<double>(lines.size());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const double len = static_cast<double>(lines[i].size());
        // The block of n lines starts n/2 rows above the middle: 3 lines in rows 7..14 start at
        // row 3.5 + 7 - 1.5 = 9.
        con.MoveTo((bottom - top) / 2 + top - n / 2 + static_cast<double>(i),
                   (right - left) / 2 + left - len / 2);
        con.Write(lines[i], colour);
      }
      break;
    }
    case WindowText::Kind::kOther:
      break;
  }
}

int RV_MESS(Console& con, const WindowText& content, std::optional<int> top_arg, std::optional<int> left_arg,
            std::optional<int> bottom, std::optional<int> right, std::optional<std::string_view> text_colour,
            std::optional<bool> draw, std::optional<std::string_view> fill_colour,
            std::optional<Console::FrameType> frame, std::optional<std::string_view> frame_colour,
            std::optional<int> margin, std::optional<std::string_view> title,
            std::optional<std::string_view> title_colour, std::optional<std::string_view> brackets,
            std::optional<bool> shadow, std::optional<std::string_view> shadow_name) {
  // The whole screen is saved before drawing, so the restore after the key undoes the box, its
  // shadow and any margin fill.
  const std::string screen = con.SaveRegion(0, 0, con.MaxRow(), con.MaxCol());
  const int top = RV_DEFAULT(top_arg, 0);
  const int left = RV_DEFAULT(left_arg, 0);

  // The inside of the frame holds exactly the content.
  switch (content.kind()) {
    case WindowText::Kind::kText:
    case WindowText::Kind::kNumber:
      // A text needs one inside row and as many inside columns as its length: top 6, left 14 and
      // "Hello" give bottom 8 and right 20.
      if (!bottom) bottom = top + 2;
      // The length is capped at 1000000 before the int cast, so a huge size cannot become a
      // negative coordinate.
      if (!right) right = left + 1 + static_cast<int>(std::min<std::size_t>(content.text().size(), 1000000));
      break;
    case WindowText::Kind::kList: {
      std::size_t width = 0;
      for (const std::string& line : content.lines()) width = std::max(width, line.size());
      // A list gets one inside row per line, and as many inside columns as its longest line.
      if (!bottom) bottom = top + 1 + static_cast<int>(std::min<std::size_t>(content.lines().size(), 1000000));
      if (!right) right = left + 1 + static_cast<int>(std::min<std::size_t>(width, 1000000));
      break;
    }
    case WindowText::Kind::kOther:
      break;
  }

  if (RV_DEFAULT(draw, true))
    RV_DISPBOX(con, top, left, bottom, right, fill_colour, frame, frame_colour, margin, title, title_colour,
               brackets, shadow, shadow_name);
  RV_FIT(con, content, top + 1, left + 1, bottom, right, RV_DEFAULT(text_colour, "W/N"));
  const int key = con.WaitKey();
  con.RestoreRegion(0, 0, con.MaxRow(), con.MaxCol(), screen);
  return key;
}

void RV_ERROR(Console& con, int number, const WindowText& content) {
  const std::string screen = con.SaveRegion(0, 0, con.MaxRow(), con.MaxCol());
  // The cursor is hidden while the box is shown; the value SetCursor returns is handed back to it
  // at the end.
  const int cursor = con.SetCursor(0);
  RV_ERRBEEP(con);
  const std::string title = "Error No. " + PADL(number, 3);
  // The explicit bottom and right override RV_MESS's content sizing, so any content is centred in
  // this fixed box with margin 1.
  RV_MESS(con, content, 6, 14, 14, 62, "R/N", true, "N/N", 1, "N+/N", 1, title, "R*/BG", "  ");
  con.RestoreRegion(0, 0, con.MaxRow(), con.MaxCol(), screen);
  con.SetCursor(cursor);
}

void RV_MESSAGE(Console& con) {
  RV_DISPBOX(con, 6, 14, 16, 62, "BG/BG", 1, "N+/BG", 1, "Working ...", "R*/BG", "  ");
}

void RV_NEWMESS(Console& con, int row, std::string_view text) {
  // Columns 15..61 lie between the working window's frame columns 14 and 62, so the old message is
  // wiped without touching the frame.
  RV_FILLARE(con, row, 15, row, 61, "BG/BG");
  RV_CENTER(con, text, row, 14, 62, "W+/BG");
}

void RV_ERRBEEP(Console& con) { con.Tone(300, 3); }

void RV_DONEBEE(Console& con) {
  con.Tone(300, 3);
  con.Tone(100, 3);
  con.Tone(200, 5);
  con.Tone(400, 5);
}

}  // namespace folio
