// The working window of an interactive run: what the stages show, drawn on
// the console.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_view.h"
#include "ui/console.h"

namespace folio {

// Draws each report of a run on the console and lets the terminal show it
// (throttled) after each one.
class ScreenView : public RunView {
 public:
  explicit ScreenView(Console& con) : con_(con) {}

  void Message() override;
  void NewMess(int row, std::string_view text) override;
  // "Scanning ...         of" at row 12, column 23.
  void ScanLabel() override;
  // The record number at row 12, column 36 and the count at column 48, six wide.
  void ScanCounters(std::size_t recno, std::size_t count) override;
  void Bar() override;
  void UpdtBar(std::size_t done, std::size_t total) override;
  // One line is shown as a text, several as a list.
  void Error(int number, const std::vector<std::string>& lines) override;
  void DoneBee() override;
  void WaitKey() override;

 private:
  Console& con_;
};

}  // namespace folio
