// Region-buffer routines, windows, message boxes and tones, drawn on a Console.
// Every argument that may be left out is a std::optional; a routine that sets
// the colour setting or the cursor for its own drawing puts them back.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

namespace folio {

// What RV_CENTER, RV_FIT and the message windows show: a text, a number
// (shown as its decimal text without blanks), or a list of texts, one per
// line. A default-made value is of none of these kinds and shows nothing.
class WindowText {
 public:
  enum class Kind { kOther, kText, kNumber, kList };

  WindowText() = default;
  WindowText(std::string_view text) : kind_(Kind::kText), text_(text) {}     // NOLINT: texts read as in the calls
  WindowText(const char* text) : kind_(Kind::kText), text_(text) {}          // NOLINT
  WindowText(std::string text) : kind_(Kind::kText), text_(std::move(text)) {}  // NOLINT
  template <std::integral N>
    requires(!std::same_as<N, bool> && !std::same_as<N, char>)
  WindowText(N number) : kind_(Kind::kNumber), text_(std::to_string(number)) {}  // NOLINT
  WindowText(std::vector<std::string> lines) : kind_(Kind::kList), lines_(std::move(lines)) {}  // NOLINT
  WindowText(std::initializer_list<std::string> lines) : kind_(Kind::kList), lines_(lines) {}   // NOLINT

  Kind kind() const { return kind_; }
  // The text, or the number's decimal text.
  const std::string& text() const { return text_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  Kind kind_ = Kind::kOther;
  std::string text_;
  std::vector<std::string> lines_;
};

// A copy of the region buffer with every attribute byte set to the low eight
// bits of attr (0 when missing). A trailing single byte is copied unchanged.
std::string REPLATTR(std::string_view buffer, std::optional<std::int64_t> attr = std::nullopt);
// The character bytes of a region buffer (a trailing single byte is dropped).
std::string DELATTR(std::string_view buffer);
// Recolours the drop shadow of the box: one row below it and two columns right
// of it, shifted two columns right; narrower or left out at the screen's edges.
// The attribute defaults to 8 on a colour display, else 7.
void SHADOW(Console& con, std::optional<int> top = std::nullopt, std::optional<int> left = std::nullopt,
            std::optional<int> bottom = std::nullopt, std::optional<int> right = std::nullopt,
            std::optional<int> attr = std::nullopt);
// The colour number (0..15) of the first of "N", "B", "G", "BG", "R", "RB",
// "GR", "W", "N+", ... "W+" that contains the upper-cased name; 0 when none.
int RV_COL2NUM(std::string_view name);

// Clears the rectangle in the colour (default: the current setting) and moves
// to its top-left cell.
void RV_FILLARE(Console& con, std::optional<int> top = std::nullopt, std::optional<int> left = std::nullopt,
                std::optional<int> bottom = std::nullopt, std::optional<int> right = std::nullopt,
                std::optional<std::string_view> colour = std::nullopt);
// Clears the inside of the box in the colour (default "W/W") and moves to its
// first inside cell; the default box is one cell larger than the screen.
void RV_FILLBOX(Console& con, std::optional<int> top = std::nullopt, std::optional<int> left = std::nullopt,
                std::optional<int> bottom = std::nullopt, std::optional<int> right = std::nullopt,
                std::optional<std::string_view> colour = std::nullopt);
// The framed window: fill, frame, title (on the top frame row for margin 0,
// else on the row above it, between the brackets' first character and the
// rest of them) and drop shadow. A margin k widens the filled area by k rows
// and k + 1 columns on every side.
void RV_DISPBOX(Console& con, std::optional<int> top = std::nullopt, std::optional<int> left = std::nullopt,
                std::optional<int> bottom = std::nullopt, std::optional<int> right = std::nullopt,
                std::optional<std::string_view> fill_colour = std::nullopt,
                std::optional<Console::FrameType> frame = std::nullopt,
                std::optional<std::string_view> frame_colour = std::nullopt, std::optional<int> margin = std::nullopt,
                std::optional<std::string_view> title = std::nullopt,
                std::optional<std::string_view> title_colour = std::nullopt,
                std::optional<std::string_view> brackets = std::nullopt, std::optional<bool> shadow = std::nullopt,
                std::optional<std::string_view> shadow_name = std::nullopt);
// Writes the text (or number) centred between left and right on the row.
void RV_CENTER(Console& con, const WindowText& value, std::optional<int> row = std::nullopt,
               std::optional<int> left = std::nullopt, std::optional<int> right = std::nullopt,
               std::optional<std::string_view> colour = std::nullopt);
// Writes the text, number or lines centred inside the box.
void RV_FIT(Console& con, const WindowText& value, std::optional<int> top = std::nullopt,
            std::optional<int> left = std::nullopt, std::optional<int> bottom = std::nullopt,
            std::optional<int> right = std::nullopt, std::optional<std::string_view> colour = std::nullopt);
// The modal message window sized to its content: draws it, waits for a key,
// puts the whole screen back and returns the key code. Arguments 8 to 16 go to
// RV_DISPBOX as its arguments 5 to 13.
int RV_MESS(Console& con, const WindowText& content, std::optional<int> top = std::nullopt,
            std::optional<int> left = std::nullopt, std::optional<int> bottom = std::nullopt,
            std::optional<int> right = std::nullopt, std::optional<std::string_view> text_colour = std::nullopt,
            std::optional<bool> draw = std::nullopt, std::optional<std::string_view> fill_colour = std::nullopt,
            std::optional<Console::FrameType> frame = std::nullopt,
            std::optional<std::string_view> frame_colour = std::nullopt, std::optional<int> margin = std::nullopt,
            std::optional<std::string_view> title = std::nullopt,
            std::optional<std::string_view> title_colour = std::nullopt,
            std::optional<std::string_view> brackets = std::nullopt, std::optional<bool> shadow = std::nullopt,
            std::optional<std::string_view> shadow_name = std::nullopt);
// The numbered error box "Error No.  n": beeps, shows the content, waits for a
// key, then puts the screen and the cursor visibility back.
void RV_ERROR(Console& con, int number, const WindowText& content);
// The working window "Working ...", drawn anew (blank).
void RV_MESSAGE(Console& con);
// One status line of the working window: the row cleared between the frame
// columns, the text centred on it.
void RV_NEWMESS(Console& con, int row, std::string_view text);
// The error tone: 300 Hz for 3 ticks.
void RV_ERRBEEP(Console& con);
// The completion tones: 300 Hz 3 ticks, 100 Hz 3, 200 Hz 5, 400 Hz 5.
void RV_DONEBEE(Console& con);

}  // namespace folio
