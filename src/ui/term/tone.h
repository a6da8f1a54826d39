// Tones on the terminal: the bell stands in for the PC speaker, on the grid of
// PC clock ticks (18.2 a second) counted from program start.
#pragma once

#include <chrono>

#include "ui/console.h"

namespace folio {

// When a tone asked for at elapsed time after program start begins and ends:
// at the next clock tick, lasting ticks ticks (at least one).
struct ToneSpan {
  std::chrono::nanoseconds begin;
  std::chrono::nanoseconds end;
};
ToneSpan ToneSchedule(std::chrono::nanoseconds elapsed, int ticks);

// The terminal bell as the tone device: it waits for the next clock tick,
// rings the bell once (not when FOLIO_QUIET=1, nor below 20 Hz) and returns
// when the tone's ticks have passed. An interrupt request ends the wait with
// RunAborted.
class TerminalTone : public ToneDevice {
 public:
  TerminalTone();
  void Tone(int hertz, int ticks) override;

 private:
  bool quiet_;
};

}  // namespace folio
