#include "run/interactive.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/alert.h"
#include "core/memo.h"
#include "core/text.h"
#include "core/work_table.h"
#include "dos/dos.h"
#include "gen/output_log.h"
#include "run/driver.h"
#include "run/script.h"
#include "run/settings.h"
#include "ui/console.h"
#include "ui/entry_field.h"
#include "ui/screen_alert.h"
#include "ui/screen_view.h"
#include "ui/screens.h"
#include "ui/term/terminal.h"
#include "ui/term/tone.h"
#include "ui/windows.h"

namespace folio {

namespace {

// The row of the working window on which the first line about output files
// that could not be written goes; a second line goes below it.
constexpr int kProblemRow = 14;

// How a run ended: normally (through RV_QUIT) or early.
struct Ending {
  int exit_code = 0;
  std::string message;  // for standard error, once the terminal is given back
};

class InteractiveRun {
 public:
  InteractiveRun(Console& con, Dos& dos)
      : con_(con), dos_(dos), alert_(con), tables_(dos, alert_), view_(con) {}

  // RV_MAIN: every stage of the run, ending in RV_QUIT.
  Ending Run() {
    try {
      {
        CallChain chain("RV_MAIN");
        RV_START(con_, MEMOREAD(dos_, "README.TXT"));
        if (!RV_READSCR()) return RV_QUIT();
      }
      // The stages name RV_MAIN in the call chain themselves.
      RunStages(settings_, tables_, dos_, view_, log_);
      CallChain chain("RV_MAIN");
      view_.Message();
      view_.NewMess(8, "FINISHED !!!");
      view_.DoneBee();
      view_.NewMess(10, "Wait for a keypress ...");
      view_.NewMess(12, "Go to " + ALLTRIM(settings_.slot[kOutput]) + " to see results ...");
      int row = kProblemRow;
      for (const std::string& line : OutputProblemLines(log_)) view_.NewMess(row++, line);
      con_.WaitKey();
      Ending ending = RV_QUIT();
      if (ending.exit_code == 0 && !log_.failed.empty()) ending.exit_code = 3;
      return ending;
    } catch (const RunAborted& aborted) {
      return Abandon(aborted);
    } catch (const std::bad_alloc&) {
      // Memory ran out (the line table holds every line of a source): the
      // run ends as after Quit in the alert, and its work files go with it.
      return Abandon(RunAborted{1, "folio-ng: not enough memory"});
    }
  }

 private:
  // The script prompt and the script reading. False when the run is to end at
  // once: Esc at the prompt, or a rejected script after its error box.
  bool RV_READSCR() {
    CallChain chain("RV_READSCR");
    while (true) {
      DrawScriptPrompt(con_);
      const EntryResult entry = field_.Edit(con_, 10, 38, SPACE(16));
      const std::string name = ScriptFileName(entry.text);
      if (entry.key == kKeyEsc) return false;
      settings_ = Settings{};
      const ScriptResult read = ReadScript(dos_, name, &settings_);
      if (read.error == 0) return true;
      if (read.error == 1) {
        RV_ERROR(con_, 1, read.lines.empty() ? std::string() : read.lines.front());
        continue;
      }
      RV_ERROR(con_, read.error, read.lines);
      return false;
    }
  }

  // RV_QUIT: clears the screen, closes the tables, deletes the work files and
  // shows the farewell box.
  Ending RV_QUIT() {
    con_.Clear();
    con_.MoveTo(0, 0);
    tables_.CloseAll();
    DeleteWorkFiles(dos_);
    FarewellBox(con_);
    return Ending{};
  }

  // A run ended by the alert's Quit or by a signal: only the work files this
  // run made are removed, so another run's files in this folder stay.
  Ending Abandon(const RunAborted& aborted) {
    try {
      tables_.CloseAll();
    } catch (const RunAborted&) {
      // The tables are given up; their files go below all the same.
    }
    for (const std::string& path : tables_.created_files()) dos_.fs().Unlink(path);
    return Ending{aborted.exit_code, aborted.message};
  }

  Console& con_;
  Dos& dos_;
  ScreenAlert alert_;
  WorkTables tables_;
  ScreenView view_;
  EntryField field_;  // kept for the whole run, so that the Ins mode lasts
  Settings settings_;
  OutputLog log_;
};

}  // namespace

int RunInteractive() {
  std::string error;
  Ending ending;
  {
    std::unique_ptr<TerminalSession> session = TerminalSession::Start(&error);
    if (!session) {
      std::fprintf(stderr, "folio-ng: %s; use folio-ng --script FILE to run a script without one\n", error.c_str());
      return 2;
    }
    Console con;
    TerminalPresenter presenter(*session, con);
    TerminalKeys keys(*session);
    TerminalTone tone;
    con.set_presenter(&presenter);
    con.set_keys(&keys);
    con.set_tone(&tone);
    Dos dos(RealHostFs(), DrivesFromEnvironment());
    InteractiveRun run(con, dos);
    ending = run.Run();
  }  // the terminal is given back here, before anything goes to standard error
  if (!ending.message.empty()) {
    std::fputs(ending.message.c_str(), stderr);
    if (ending.message.back() != '\n') std::fputc('\n', stderr);
  }
  return ending.exit_code;
}

}  // namespace folio
