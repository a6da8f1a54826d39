// The program's entry: the interactive run (RV_MAIN) and the batch command.
#pragma once

namespace folio {

// Runs folio-ng with its command-line arguments; returns the exit code.
int Main(int argc, char** argv);

}  // namespace folio
