// The script file reader: turns a script (.FNG) into the Settings record of a
// run, and settles the output directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "dos/dos.h"
#include "run/settings.h"

namespace folio {

// The outcome of reading a script: error 0 when the Settings are complete,
// else the configuration error 1 to 7 with the lines of its error box.
struct ScriptResult {
  int error = 0;
  std::vector<std::string> lines;
};

// The script file name for an entered text: trimmed, with ".FNG" appended when
// it holds no "." at all. The letters keep their case.
std::string ScriptFileName(std::string_view entry);

// RV_READSCR after the prompt: tests that the script exists, reads its keyword
// lines into settings, settles slot 8 with RV_CHKDIR and checks the slots.
// settings should start with every slot unset.
ScriptResult ReadScript(Dos& dos, std::string_view name, Settings* settings);

// The output directory for an OUTPUT value (unset: the current drive and
// directory), always ending in "\"; creates its last level when missing. The
// current directory is the same afterwards.
std::string RV_CHKDIR(Dos& dos, const Slot& dir);

}  // namespace folio
