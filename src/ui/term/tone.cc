/*
 * Plays tones on the terminal bell, aligned to a grid of 18.2-a-second clock ticks counted from
 * program start. ToneSchedule turns the elapsed time and a tick count into the tone's begin and
 * end on that grid. TerminalTone::Tone works out that span, sleeps to its start, rings the bell,
 * then sleeps to its end. Both sleeps check the interrupt flag, so a pending interrupt throws out
 * of the wait.
 */
#include "ui/term/tone.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/alert.h"

namespace folio {

namespace {

using Clock = std::chrono::steady_clock;

// The clock ticks of all tones count from here.
const Clock::time_point kProgramStart = Clock::now();

constexpr double kTickNs = 1e9 / 18.2;
constexpr auto kInterruptCheck = std::chrono::milliseconds(100);

// Sleeps until the time after program start, looking at the interrupt flag
// now and then.
void SleepUntil(std::chrono::nanoseconds when) {
  const Clock::time_point deadline = kProgramStart + when;
  while (true) {
    ThrowIfInterrupted();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return;
    // Sleeping in slices of at most 100 ms means an interrupt is noticed quickly even during a
    // long tone.
    std::this_thread::sleep_until(std::min(deadline, now + kInterruptCheck));
  }
}

}  // namespace

ToneSpan ToneSchedule(std::chrono::nanoseconds elapsed, int ticks) {
  if (ticks < 1) ticks = 1;
  // Elapsed 0 gives next tick 1, so a tone never starts at once; the end is counted from that
  // start tick, for example begin 1 and end 4 for three ticks.
  const double next = std::floor(static_cast<double>(elapsed.count()) / kTickNs) + 1;
  auto at = [](double tick) { return std::chrono::nanoseconds(static_cast<long long>(std::llround(tick * kTickNs))); };
  return {at(next), at(next + ticks)};
}

TerminalTone::TerminalTone() {
  const char* quiet = std::getenv("FOLIO_QUIET");
  quiet_ = quiet != nullptr && std::strcmp(quiet, "1") == 0;
}

void TerminalTone::Tone(int hertz, int ticks) {
  const ToneSpan span = ToneSchedule(Clock::now() - kProgramStart, ticks);
  SleepUntil(span.begin);
  if (hertz >= 20 && !quiet_) beep();
  SleepUntil(span.end);
}

}  // namespace folio
