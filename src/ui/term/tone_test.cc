/*
 * Tests the tick arithmetic of ToneSchedule against a table of elapsed times, and the interrupt
 * path of TerminalTone::Tone.
 */
#include "ui/term/tone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/alert.h"

namespace folio {
namespace {

using std::chrono::nanoseconds;

// Clock tick n after program start, in nanoseconds (18.2 ticks a second).
long long Tick(double n) { return std::llround(n * 1e9 / 18.2); }

TEST(ToneScheduleTest, ToneStartsOnTheNextTickAndLastsItsTicks) {
  struct Case {
    long long elapsed;
    int ticks;
    double begin, end;  // in ticks
  };
  // Begin and end are in ticks: Tick(1) - 1 still schedules tick 1, and zero or negative tick
  // counts are raised to one.
  const Case cases[] = {
      {0, 3, 1, 4},
      {Tick(0.5), 3, 1, 4},
      {Tick(1) - 1, 5, 1, 6},
      {Tick(7) + 1, 5, 8, 13},
      {Tick(1000.2), 1, 1001, 1002},
      {Tick(2.5), 0, 3, 4},  // at least one tick
      {Tick(2.5), -4, 3, 4},
  };
  for (const Case& c : cases) {
    const ToneSpan span = ToneSchedule(nanoseconds(c.elapsed), c.ticks);
    EXPECT_EQ(span.begin.count(), Tick(c.begin)) << c.elapsed;
    EXPECT_EQ(span.end.count(), Tick(c.end)) << c.elapsed;
  }
}

TEST(TerminalToneTest, InterruptEndsTheTone) {
  // The interrupt is requested before the tone starts, so the first check in SleepUntil throws. 10
  // Hz is below the bell threshold, so nothing rings.
  RequestInterrupt();
  TerminalTone tone;
  try {
    tone.Tone(10, 18);
    ADD_FAILURE() << "the tone ran to its end";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.exit_code, 130);
  }
  ClearInterrupt();
}

}  // namespace
}  // namespace folio
