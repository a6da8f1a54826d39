// The fixed screens: splash and read-me viewer, script prompt window, progress
// bar, farewell box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

namespace folio {

// The title on the splash screen.
inline constexpr std::string_view kStartTitle = "F O L I O   N G - Ver. 1.00";
// The key line under the read-me window.
inline constexpr std::string_view kStartKeys = "Valid keys : up, down, pgup, pgdn, esc";
// The credit line of the splash screen: the maker and the year.
inline constexpr std::string_view kCreditText = "(c) 2026 The folio-ng developers";
// The nine lines of the farewell box.
const std::vector<std::string>& FarewellLines();

// RV_START: background pattern, title box, the read-me text (the content of
// README.TXT, "" when there is none) in the viewer until Esc, then the credit
// box. Leaves the colour setting as it found it and the cursor shown.
void RV_START(Console& con, std::string_view readme);
// RV_BAR: the progress bar's labels and frame with the bar cells cleared.
void RV_BAR(Console& con);
// RV_UPDTBAR: 31 x done / total bar cells (truncated, at most 31) from row 13,
// column 23; nothing is cleared.
void RV_UPDTBAR(Console& con, std::uint64_t done, std::uint64_t total);
// The script prompt window with its label "Script File :" (the entry field
// goes at row 10, column 38).
void DrawScriptPrompt(Console& con);
// The farewell box "Way Out"; returns the code of the key that closed it.
int FarewellBox(Console& con);

}  // namespace folio
