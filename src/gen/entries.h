// The pieces the writers share: the per-file selection of the function table,
// the parts of one entry, and the entry and control-file layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/work_table.h"
#include "run/settings.h"

namespace folio {

// Bytes of one guide and one listing entry beyond their variable parts, to
// reserve a text once.
constexpr std::size_t kGuideEntryBytes = 640;
constexpr std::size_t kListingEntryBytes = 560;

// What one function-table record gives an entry.
struct EntryParts {
  std::string syntax;                 // S: RV_FORMPAR(D), trimmed
  std::string name;                   // N: RV_ARGTRAN of the syntax form
  std::string title;                  // H: RV_ARGTRAN(ALLTRIM(D))
  bool is_static = false;             // M: UPPER(D) holds "STATIC"
  std::string returns;                // R: RV_FORMRET of N_RETURN, trimmed
  std::vector<std::string> arguments;  // P: RV_PARAM(D)
};

// The parts of the record with declaration D and return accumulator.
EntryParts MakeEntryParts(std::string_view declaration, std::string_view accumulator);

// A running 64-bit fingerprint of what the entries of a walk are made from:
// the same files, records, field values (trailing blanks aside) and texts
// added in the same order give the same value.
class TableFingerprint {
 public:
  void AddText(std::string_view t);
  void AddNumber(std::uint64_t n);
  // Record number, declaration D and return accumulator of one record.
  void AddRecord(std::size_t record, std::string_view declaration, std::string_view accumulator);
  std::uint64_t value() const;

 private:
  std::uint64_t h_ = 0x243F6A8885A308D3ULL;
};

// Appends the syntax lines of S, each prefix + piece + CR LF: one line below 60
// characters, else K lines broken after the last comma of each first 60.
void AppendSyntaxLines(std::string& out, std::string_view prefix, std::string_view syntax);

// The guide or listing entry layout of the functions of one source file F
// with author A: the fixed lines between the parts are put together once, so
// that each entry takes a few appends.
class EntryLayout {
 public:
  static EntryLayout Guide(std::string_view file, std::string_view author) { return EntryLayout(true, file, author); }
  static EntryLayout Listing(std::string_view file, std::string_view author) {
    return EntryLayout(false, file, author);
  }
  // Appends the entry of one function; every line ends in CR LF.
  void Append(std::string& out, const EntryParts& e) const;

 private:
  EntryLayout(bool guide, std::string_view file, std::string_view author);
  std::string_view short_prefix_;
  std::string_view title_prefix_;
  std::string after_name_[2];   // by the static mark
  std::string after_title_[2];  // by the static mark
  std::string syntax_prefix_;
  std::string result_prefix_;
  std::string after_result_;
  std::string argument_prefix_;
  std::string after_argument_;
  std::string returns_prefix_;
  std::string returns_middle_;
  std::string closing_;
};

// Appends the 29-line guide entry (Norton Guides markup) of one function of
// source file F with author A; every line ends in CR LF.
void AppendGuideEntry(std::string& out, const EntryParts& e, std::string_view file, std::string_view author);
// Appends the 28-line plain listing entry of the same function.
void AppendListingEntry(std::string& out, const EntryParts& e, std::string_view file, std::string_view author);

// The batch text: one compile line per guide source file (aFiles after the
// change to TXT), then the linker line.
std::string BatchText(const Settings& settings, const std::vector<std::string>& guide_files);
// The link text: name, credits and a "Files" menu item per guide source file.
std::string LinkText(const Settings& settings, const std::vector<std::string>& guide_files);

// aFiles and, for each element, the records whose N_FILE trimmed equals it.
struct FileSelection {
  std::vector<std::string> files;                 // distinct N_FILE values, trimmed, ascending
  std::vector<std::vector<std::size_t>> records;  // record numbers per element, in stored order
};

// Lists the distinct source file names through the unique index FOLIO.NTX
// (made, walked and released on the selected table) and gathers the records
// of each in one pass over the table.
FileSelection SelectFiles(WorkTables& tables, std::size_t n_file);

// The fingerprint of the entries that the writers make of a selection of the
// selected table (fields N_FUNCTION and N_RETURN) with author A: record
// count, author, and for each file its name and its records. Moves through
// the records.
std::uint64_t SelectionFingerprint(WorkTables& tables, const FileSelection& sel, std::size_t f_function,
                                   std::size_t f_return, std::string_view author);

}  // namespace folio
