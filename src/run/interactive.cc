#include "run/interactive.h"

#include <cstdio>

namespace folio {

int RunInteractive() {
  std::fputs("folio-ng: the interactive program needs a terminal; use folio-ng --script FILE to run a script without one\n", stderr);
  return 2;
}

}  // namespace folio
