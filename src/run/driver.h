// The program's entry: the interactive run (RV_MAIN) and the batch command.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_table.h"
#include "dos/dos.h"
#include "gen/output_log.h"
#include "run/run_view.h"
#include "run/settings.h"

namespace folio {

// Runs folio-ng with its command-line arguments; returns the exit code.
int Main(int argc, char** argv);

// What the command line asks for.
struct Command {
  enum Kind { kInteractive, kScript, kHelp, kVersion, kBad };
  Kind kind = kInteractive;
  std::string script;  // kScript: the script name as given
  std::string error;   // kBad: what is wrong, one line
};
Command ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string HelpText();

// The batch command on one script: status lines and messages on err; the exit code.
int RunBatch(std::string_view script, Dos& dos, std::FILE* err);

// Steps 5 to 8 of a run with complete Settings: the working window, the
// scanner, the guide source, batch and link files, and the listing.
void RunStages(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log);

// The lines that follow the completion lines when outputs failed or a guide
// source file was written twice; none after a clean run.
std::vector<std::string> OutputProblemLines(const OutputLog& log);

// Deletes FOLIO.DBF, FOLIO.NTX and GLOBAL.DBF in the current directory.
void DeleteWorkFiles(Dos& dos);

}  // namespace folio
