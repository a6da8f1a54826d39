// Whole-file text read and write.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace folio {

constexpr std::size_t kMemoReadLimit = 65516;

// The file's content, at most its first 65,516 bytes, without a final byte 26;
// "" for an empty file or one that cannot be opened.
std::string MEMOREAD(Dos& dos, std::string_view name);

// Writes t and one byte 26 as the file name. The file is written under a
// temporary name in its own folder and renamed over the old one when whole.
// True when the file was replaced whole, t and its byte 26; otherwise the old
// file, if any, stays as it was. host, when given, receives the host path
// written (or that would have been written).
bool MEMOWRIT(Dos& dos, std::string_view name, std::string_view t, std::string* host = nullptr);

}  // namespace folio
