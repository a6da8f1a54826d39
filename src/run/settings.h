// The Settings record of a run: eight numbered slots, each unset until the
// script reader writes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/text.h"

namespace folio {

enum SettingsSlot : int {
  kNgName = 1,    // NGNAME: name of the guide
  kFileList = 2,  // FILE: the source list (see Settings::files)
  kCredit = 3,    // CREDIT
  kAuthor = 4,    // AUTHOR
  kCompiler = 5,  // COMPILER
  kLinker = 6,    // LINKER
  kNgFile = 7,    // NGFILE: base name of the batch, link and listing files
  kOutput = 8,    // OUTPUT: output directory prefix ending in "\"
};

struct Settings {
  // Text slots 1 and 3..8; slot[kFileList] stays unused.
  Slot slot[9];
  // Slot 2: the source file names in script order, duplicates included.
  std::optional<std::vector<std::string>> files;

  // The text of a slot, "" when unset.
  const std::string& Text(int n) const {
    static const std::string empty;
    return slot[n] ? *slot[n] : empty;
  }
};

}  // namespace folio
