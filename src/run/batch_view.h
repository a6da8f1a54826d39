// The run as the batch command shows it: one plain line on standard error for
// every status line and every message box.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_view.h"

namespace folio {

// "Error No.   3: No .PRG Files to analize / Correct Script File": the box's
// title and its lines joined by " / ", the blank spacer lines left out.
std::string ErrorLine(int number, const std::vector<std::string>& lines);

class BatchView : public RunView {
 public:
  // Counters are drawn in place on one line only when out is a terminal.
  explicit BatchView(std::FILE* out);
  // Ends with no counter line left half-written.
  ~BatchView() override;

  void Message() override {}
  void NewMess(int row, std::string_view text) override;
  void ScanLabel() override {}
  void ScanCounters(std::size_t recno, std::size_t count) override;
  void Bar() override {}
  void UpdtBar(std::size_t done, std::size_t total) override;
  void Error(int number, const std::vector<std::string>& lines) override;
  void DoneBee() override {}
  void WaitKey() override {}

  // Prints one line as it stands.
  void Line(std::string_view text);

 private:
  void InPlace(const std::string& text);
  void ClearInPlace();

  std::FILE* out_;
  bool terminal_;
  bool in_place_ = false;  // a counter line is showing and not yet ended
  std::string last_;       // the text of that line
};

}  // namespace folio
