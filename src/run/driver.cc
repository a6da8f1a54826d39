/*
 * Parses the command line and dispatches to help, version, the batch run or the interactive
 * program. A batch run reads the script, runs the stages that create the table and write the guide
 * and listing files, and reports what failed. It then deletes the work files and returns 0, 2 or
 * 3. An abort or lack of memory instead removes only the files this run created and returns the
 * abort's code. Signal handlers only raise the interrupt flag. After either program returns, the
 * signals are blocked and a raised flag turns the result into 130.
 */
#include "run/driver.h"

#include <signal.h>
#include <unistd.h>

#include <new>

#include "core/alert.h"
#include "core/text.h"
#include "dos/host_fs.h"
#include "gen/writers.h"
#include "run/batch_view.h"
#include "run/interactive.h"
#include "run/script.h"
#include "scan/scanner.h"

namespace folio {

namespace {

constexpr const char* kNeedsTerminal =
    "folio-ng: the interactive program needs a terminal; use folio-ng --script FILE to run a script without one\n";

// Only the interrupt flag is set here. All cleanup happens later, on the normal path that notices
// the flag.
void OnSignal(int) { RequestInterrupt(); }

// The handlers only raise the interrupt flag; the run notices it between
// records, ends with exit code 130 and removes its work files.
void InstallSignalHandlers() {
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Holds back those signals for the rest of the process.
void BlockSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

// Only args[0] decides the kind. Examples: {"--script=T"} gives script "T", {"--script"} needs a
// name, and {"--help", "x"} is rejected.
Command ParseCommandLine(const std::vector<std::string>& args) {
  Command c;
  if (args.empty()) return c;
  const std::string& a = args[0];
  const bool joined = a.rfind("--script=", 0) == 0;
  if (a == "--script" || joined) {
    // For the joined form, names starts at args[0] itself, so any further argument makes its size
    // greater than 1 and is rejected.
    const std::vector<std::string> names(args.begin() + (joined ? 0 : 1), args.end());
    c.script = joined ? a.substr(9) : names.empty() ? "" : names[0];
    if (names.size() > 1) {
      c.error = "--script takes one script file name";
    } else if (c.script.empty()) {
      c.error = "--script needs a script file name";
    } else {
      c.kind = Command::kScript;
      return c;
    }
    // On error the script name is cleared, so a kBad command carries no name.
    c.script.clear();
  } else if (a == "--help" || a == "-h" || a == "--version") {
    if (args.size() == 1) {
      c.kind = a == "--version" ? Command::kVersion : Command::kHelp;
      return c;
    }
    c.error = "unexpected argument '" + args[1] + "'";
  } else {
    c.error = "unknown argument '" + a + "'";
  }
  c.kind = Command::kBad;
  return c;
}

std::string HelpText() {
  return "usage: folio-ng                  the interactive program (needs a terminal)\n"
         "       folio-ng --script FILE    run a script without a screen\n"
         "       folio-ng --help | --version\n"
         "\n"
         "folio-ng reads a script file (.FNG is added to a name without a \".\"), finds\n"
         "every FUNCTION declaration and RETURN line of the .PRG files it names, and\n"
         "writes Norton Guides source files (.TXT), a .BAT and a .LNK for the guide\n"
         "compiler and linker, and a plain .PRN listing into the output directory.\n"
         "\n"
         "Script lines (one keyword each, upper or lower case; a line holding // is a comment):\n"
         "  NGFILE name      base name of the .BAT, .LNK and .PRN files   (required)\n"
         "  FILE name.PRG    a source file to analyse, one line per file  (at least one)\n"
         "  CREDIT text      credits of the guide\n"
         "  AUTHOR text      author line of each entry\n"
         "  COMPILER cmd     command that runs the guide compiler         (required)\n"
         "  LINKER cmd       command that runs the guide linker           (required)\n"
         "  NGNAME text      name of the guide                            (required)\n"
         "  OUTPUT dir       output directory (default: the current one)\n"
         "\n"
         "Environment:\n"
         "  FOLIO_DRIVE_<L>  host directory of DOS drive L, e.g. FOLIO_DRIVE_D=/srv/src;\n"
         "                   drive C is / unless FOLIO_DRIVE_C says otherwise\n"
         "  FOLIO_QUIET=1    the interactive program rings no bell for its tones\n"
         "\n"
         "Exit codes:\n"
         "  0    the run completed (interactive: also Esc at the prompt, script errors 2-7)\n"
         "  1    Quit in the run-time error alert, or memory ran out\n"
         "  2    --script only: the script was rejected; or wrong arguments\n"
         "  3    the run completed but some output file could not be written\n"
         "  130  interrupted by SIGINT, SIGTERM or SIGHUP\n";
}

// The stages run in a fixed order: create the table, write the guide files, then write the
// listing. The listing writer depends on what the guide walk left in the log.
void RunStages(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log) {
  CallChain chain("RV_MAIN");
  view.Message();
  RV_CREADBF(settings, tables, dos, view, log);
  RV_FOLIONG(settings, tables, dos, view, log);
  RV_PRNFILE(settings, tables, dos, view, log);
  tables.ForgetClosed();
}

std::vector<std::string> OutputProblemLines(const OutputLog& log) {
  std::vector<std::string> lines;
  // Only the first failed path is named, next to the count; for example, "5 output files could not
  // be written: NOPE\SUB\A.TXT".
  if (const std::size_t n = log.failed.size()) {
    lines.push_back(std::to_string(n) + (n == 1 ? " output file" : " output files") +
                    " could not be written: " + log.failed.front());
  }
  if (const std::size_t n = log.written_twice.size()) {
    lines.push_back(n == 1 ? "Warning: guide source file written twice: " + log.written_twice.front()
                           : "Warning: " + std::to_string(n) +
                                 " guide source files written twice: " + log.written_twice.front());
  }
  return lines;
}

// The work files are deleted by fixed name, whichever run made them. This is used only after a
// rejected script or a completed run.
void DeleteWorkFiles(Dos& dos) {
  dos.RV_DELFILE("FOLIO.DBF");
  dos.RV_DELFILE("FOLIO.NTX");
  dos.RV_DELFILE("GLOBAL.DBF");
}

int RunBatch(std::string_view script, Dos& dos, std::FILE* err) {
  BatchView view(err);
  Settings settings;
  const ScriptResult read = ReadScript(dos, ScriptFileName(script), &settings);
  if (read.error != 0) {
    view.Error(read.error, read.lines);
    // A rejected script still clears stale work files from the folder before returning 2.
    DeleteWorkFiles(dos);
    return 2;
  }

  StderrAlert alert;
  WorkTables tables(dos, alert);
  OutputLog log;
  // Trailing newlines are stripped because Line adds its own. A RunAborted thrown by CloseAll is
  // swallowed, so cleanup always reaches the unlink loop.
  auto end_early = [&](const RunAborted& aborted) {
    if (!aborted.message.empty()) {
      std::string message = aborted.message;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      view.Line(message);
    }
    try {
      tables.CloseAll();
    } catch (const RunAborted&) {
      // The tables are being given up; their files go below all the same.
    }
    // Only what this run made: work files of another run in this directory stay.
    for (const std::string& path : tables.created_files()) dos.fs().Unlink(path);
    return aborted.exit_code;
  };
  try {
    // The flag is checked before the stages, so a signal that arrives while the script is read
    // ends the run before any table is made.
    ThrowIfInterrupted();
    RunStages(settings, tables, dos, view, log);
  } catch (const RunAborted& aborted) {
    return end_early(aborted);
  } catch (const std::bad_alloc&) {
    // Memory ran out (the line table holds every line of a source): the run
    // ends as after Quit in the alert, and its work files go with it.
    return end_early(RunAborted{1, "folio-ng: not enough memory"});
  }

  view.Message();
  view.NewMess(8, "FINISHED !!!");
  view.DoneBee();
  view.NewMess(12, "Go to " + ALLTRIM(settings.slot[kOutput]) + " to see results ...");
  for (const std::string& line : OutputProblemLines(log)) view.Line(line);
  // Tables are closed before deletion, so no open table still refers to the work files.
  tables.CloseAll();
  DeleteWorkFiles(dos);
  // Written-twice guide texts only add a warning; only failed outputs change the code to 3.
  return log.failed.empty() ? 0 : 3;
}

int Main(int argc, char** argv) {
  // argv[0] is skipped when present; with argc 0 the argument list is empty.
  const Command command = ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (command.kind) {
    case Command::kHelp:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case Command::kVersion:
      std::fputs("folio-ng " FOLIO_VERSION "\n", stdout);
      return 0;
    case Command::kBad:
      std::fprintf(stderr, "folio-ng: %s (see folio-ng --help)\n", command.error.c_str());
      return 2;
    case Command::kScript: {
      InstallSignalHandlers();
      Dos dos(RealHostFs(), DrivesFromEnvironment());
      const int code = RunBatch(command.script, dos, stderr);
      // A signal that came after the run's last look at the flag still ends
      // it as interrupted, and with the signals held back none comes unseen.
      BlockSignals();
      return InterruptRequested() ? 130 : code;
    }
    case Command::kInteractive:
      break;
  }
  // Both standard input and standard output must be terminals; otherwise the program exits with
  // code 2 and a hint.
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    std::fputs(kNeedsTerminal, stderr);
    return 2;
  }
  InstallSignalHandlers();
  // The handlers are installed only after the terminal check, just before the interactive program
  // starts.
  const int code = RunInteractive();
  BlockSignals();
  return InterruptRequested() ? 130 : code;
}

}  // namespace folio
