// Private file mappings that survive the file shrinking under them.
#pragma once

#include <cstddef>
#include <memory>

#include "dos/host_fs.h"

namespace folio {

// Maps the first n bytes (n > 0) of the open file fd privately, readable and
// writable; nullptr when the system refuses.
std::unique_ptr<MappedFile> MapFilePrivate(int fd, std::size_t n);

}  // namespace folio
