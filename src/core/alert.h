// The run-time error alert raised when a work table, its index or a text file
// for the line import cannot be created or opened.
#pragma once

#include <string>
#include <vector>

namespace folio {

enum class AlertChoice { kQuit, kRetry, kDefault };

struct AlertInfo {
  std::string component;    // storage component, e.g. "DBFNTX"
  int code = 0;             // 1001 open error, 1004 table create error, 1006 index create error
  std::string description;  // "Open error" or "Create error"
  std::string file;         // file name with its extension
  int os_code = 0;          // DOS error code of the failed operation
};

// "Error DBFNTX/1001  Open error: FOLIO.DBF"
std::string AlertLine1(const AlertInfo& info);
// "(DOS Error 2)"
std::string AlertLine2(const AlertInfo& info);

class ErrorAlert {
 public:
  virtual ~ErrorAlert() = default;
  virtual AlertChoice Ask(const AlertInfo& info) = 0;
};

// Ends the run early: thrown by Quit in the alert (exit code 1) and when a
// signal asks the program to stop (130). Caught only by the driver, which
// closes the tables, deletes the work files and restores the terminal.
struct RunAborted {
  int exit_code = 1;
  std::string message;  // what goes to standard error, may be empty
};

// Names of the routines being run, innermost last, for the Quit report.
class CallChain {
 public:
  explicit CallChain(const char* routine);
  ~CallChain();
  CallChain(const CallChain&) = delete;
  CallChain& operator=(const CallChain&) = delete;
  // "Called from RV_CREADBF\nCalled from RV_MAIN\n"... innermost first.
  static std::string Report();
};

// The alert without a screen: answers Quit. Both lines reach standard error
// with the RunAborted message, which the batch command prints.
class StderrAlert : public ErrorAlert {
 public:
  AlertChoice Ask(const AlertInfo& info) override;
};

// Set when SIGINT, SIGTERM or SIGHUP arrived; long loops call ThrowIfInterrupted.
bool InterruptRequested();
void RequestInterrupt();
void ThrowIfInterrupted();
// Forgets a requested interrupt (tests).
void ClearInterrupt();

}  // namespace folio
