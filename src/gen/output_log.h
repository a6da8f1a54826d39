// What the writers remember about the files of one run: the sources read (no
// output may replace one), the outputs written, and the outputs that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace folio {

struct OutputLog {
  // Host paths (resolved through links) of the source files read in this run.
  std::set<std::string> sources;
  // Host paths of the output files written so far.
  std::set<std::string> written;
  // DOS names of output files that could not be written, in order.
  std::vector<std::string> failed;
  // DOS names of guide source files written twice in this run.
  std::vector<std::string> written_twice;

  // An output folder as found once per run: its host path (links resolved)
  // and its names by their capitals, the first in byte order for each, so
  // that telling an output from a source costs no listing per file.
  struct Folder {
    bool found = false;
    std::string host;
    std::map<std::string, std::string> names;
  };
  std::map<std::string, Folder, std::less<>> folders;  // by the DOS folder part

  // The listing text that the guide writer builds on its walk, file by file in
  // the listing's order, so that the listing writer need not work out each
  // entry again. It stands for the function table only while the table's
  // fingerprint (records, fields, files and author) is the same; the listing
  // writer takes it and leaves it empty.
  struct ListingAhead {
    bool ready = false;
    std::string text;
    std::size_t records = 0;
    std::uint64_t fingerprint = 0;
  };
  ListingAhead listing;
};

// Writes one output file with MEMOWRIT unless it would replace a source of this
// run; records failures and second writes in the log. True when written.
bool WriteOutput(Dos& dos, OutputLog& log, std::string_view name, std::string_view text);
// WriteOutput for a guide source file: a second write of the same file in one
// run is also recorded in written_twice.
bool WriteGuideOutput(Dos& dos, OutputLog& log, std::string_view name, std::string_view text);
// The host path that a DOS name for a new or existing file stands for, with
// links resolved as for OutputLog::sources; "" when its folder cannot be found.
std::string OutputHostPath(Dos& dos, std::string_view name);

}  // namespace folio
