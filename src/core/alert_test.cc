/*
 * Checks the formats of the two alert lines, that StderrAlert answers Quit without writing to
 * standard error, the innermost-first call chain report, and the interrupt flag set from a real
 * signal handler through to a RunAborted with code 130.
 */
#include "core/alert.h"

#include <gtest/gtest.h>

#include <csignal>

namespace folio {
namespace {

TEST(AlertTest, LinesOfTheAlert) {
  const AlertInfo info{"DBFNTX", 1006, "Create error", "FOLIO.NTX", 5};
  EXPECT_EQ(AlertLine1(info), "Error DBFNTX/1006  Create error: FOLIO.NTX");
  EXPECT_EQ(AlertLine2(info), "(DOS Error 5)");
}

TEST(AlertTest, StderrAlertQuitsWithoutPrintingTwice) {
  StderrAlert alert;
  ::testing::internal::CaptureStderr();
  const AlertChoice choice = alert.Ask({"DBFNTX", 1001, "Open error", "A.TXT", 2});
  // The lines go out once, with the message of the RunAborted that Quit raises.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(choice, AlertChoice::kQuit);
}

TEST(AlertTest, CallChainReportsInnermostFirst) {
  // Empty only while no CallChain is alive on this thread.
  EXPECT_EQ(CallChain::Report(), "");
  CallChain main("RV_MAIN");
  {
    CallChain scan("RV_CREADBF");
    EXPECT_EQ(CallChain::Report(), "Called from RV_CREADBF\nCalled from RV_MAIN\n");
  }
  EXPECT_EQ(CallChain::Report(), "Called from RV_MAIN\n");
}

// The handler does nothing but store to the lock-free flag.
extern "C" void OnSignal(int) { RequestInterrupt(); }

TEST(AlertTest, InterruptFromASignalHandler) {
  EXPECT_FALSE(InterruptRequested());
  EXPECT_NO_THROW(ThrowIfInterrupted());
  auto old = std::signal(SIGUSR1, OnSignal);
  std::raise(SIGUSR1);
  // The old handler is put back before the checks, so later tests see SIGUSR1 handled as before.
  std::signal(SIGUSR1, old);
  EXPECT_TRUE(InterruptRequested());
  try {
    ThrowIfInterrupted();
    ADD_FAILURE() << "not thrown";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.exit_code, 130);
    EXPECT_EQ(e.message, "");
  }
  // Cleared so the flag does not carry into later tests.
  ClearInterrupt();
  EXPECT_FALSE(InterruptRequested());
}

}  // namespace
}  // namespace folio
