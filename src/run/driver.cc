#include "run/driver.h"

#include <cstdio>

namespace folio {

int Main(int, char**) {
  std::fputs("folio-ng: not yet built\n", stderr);
  return 2;
}

}  // namespace folio
