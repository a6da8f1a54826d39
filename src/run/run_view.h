// What the stages of a run show while they work. The interactive program draws
// it in the working window; the batch command prints status lines. No stage
// reads anything back from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folio {

class RunView {
 public:
  virtual ~RunView() = default;
  // RV_MESSAGE: the working window, drawn anew.
  virtual void Message() = 0;
  // RV_NEWMESS: one status line in the working window (rows 8, 10, 12, ...).
  virtual void NewMess(int row, std::string_view text) = 0;
  // The scanner's "Scanning ...         of" label, once per source file.
  virtual void ScanLabel() = 0;
  // The scanner's record counters: current record and record count.
  virtual void ScanCounters(std::size_t recno, std::size_t count) = 0;
  // RV_BAR: the progress bar frame, empty.
  virtual void Bar() = 0;
  // RV_UPDTBAR: the bar filled for done of total.
  virtual void UpdtBar(std::size_t done, std::size_t total) = 0;
  // RV_ERROR: the numbered error box with its lines; waits for a key when interactive.
  virtual void Error(int number, const std::vector<std::string>& lines) = 0;
  // RV_DONEBEE: the completion tones.
  virtual void DoneBee() = 0;
  // A key wait (step 14 of the run); nothing in batch mode.
  virtual void WaitKey() = 0;
};

// Shows nothing: for tests and fuzzing.
class NullView : public RunView {
 public:
  void Message() override {}
  void NewMess(int, std::string_view) override {}
  void ScanLabel() override {}
  void ScanCounters(std::size_t, std::size_t) override {}
  void Bar() override {}
  void UpdtBar(std::size_t, std::size_t) override {}
  void Error(int, const std::vector<std::string>&) override {}
  void DoneBee() override {}
  void WaitKey() override {}
};

}  // namespace folio
