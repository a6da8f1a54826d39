// The interactive program: splash screen, script prompt and working window on
// the terminal.
#pragma once

namespace folio {

// Runs folio-ng on the terminal; returns the exit code.
int RunInteractive();

}  // namespace folio
