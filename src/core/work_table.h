// Work tables: fixed-width character tables in the dBASE III file format, used
// through numbered work areas. A table is held in memory while open and its file
// is rewritten exactly whenever a changed table is flushed or closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/alert.h"
#include "dos/dos.h"

namespace folio {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  int width = 0;     // character field width, 1..65535
};

// The fields of the function table FOLIO.DBF and the line table GLOBAL.DBF.
std::vector<FieldDef> FolioFields();   // N_FUNCTION 400, N_RETURN 400, N_FILE 200
std::vector<FieldDef> GlobalFields();  // ROW 240

// One record's field values (without the deletion mark), as read field returns
// them. A record from the line import keeps only the bytes it stored; the
// blanks that fill it to its width are put together when a value needs them.
class RecordView {
 public:
  // A record whose values stand side by side in data, all of them.
  RecordView(std::string_view data, const std::vector<std::size_t>* offsets) : stored_(data), offsets_(offsets) {}
  // A record of which only the first stored.size() bytes are kept, the rest
  // being blanks; padded values are put together in scratch (the record width).
  RecordView(std::string_view stored, const std::vector<std::size_t>* offsets, char* scratch)
      : stored_(stored), offsets_(offsets), scratch_(scratch) {}

  // Field i, exactly its width long. A value that needs padding is valid
  // until field i is read again through a view of the same table.
  std::string_view Field(std::size_t i) const {
    const std::size_t from = (*offsets_)[i], to = (*offsets_)[i + 1];
    if (to <= stored_.size()) return stored_.substr(from, to - from);
    return Padded(from, to);
  }
  // Field i without its trailing blanks: what a condition needs when blanks at
  // the end do not matter. Never pads, so it is the cheaper read.
  std::string_view FieldTrimmed(std::size_t i) const;
  // All values side by side, the record width long; when padded, valid until
  // a value is read again through a view of the same table.
  std::string_view data() const { return stored_.size() >= offsets_->back() ? stored_ : Padded(0, offsets_->back()); }

 private:
  std::string_view Padded(std::size_t from, std::size_t to) const;
  std::string_view stored_;
  const std::vector<std::size_t>* offsets_;
  char* scratch_ = nullptr;
};

using Condition = std::function<bool(const RecordView&)>;

class Table;

class WorkTables {
 public:
  WorkTables(Dos& dos, ErrorAlert& alert);
  ~WorkTables();
  WorkTables(const WorkTables&) = delete;
  WorkTables& operator=(const WorkTables&) = delete;

  // Writes a new empty table BASE.DBF in the current directory (replacing one), left closed.
  void CreateTable(std::string_view base, const std::vector<FieldDef>& fields);
  // Opens BASE.DBF in the lowest free work area, alias BASE, and selects it.
  void OpenTable(std::string_view base);
  // Selects the work area of that alias.
  void Select(std::string_view alias);

  // Operations on the selected table.
  void Empty();
  // Appends one record per line of the text file (".TXT" added without extension).
  void ImportLines(std::string_view name);
  // Into an empty table, a text file of at least this many bytes is imported
  // from a mapping of the file, which costs no memory of its own and no
  // copying; smaller ones are read. The records are the same.
  void MapImportsFrom(std::uint64_t bytes) { map_from_ = bytes; }
  void DeleteWhere(const Condition& cond);
  void Pack();
  void AppendBlank();
  // Field i of the current record, exactly its width (all blanks at the end
  // position). Valid until the table changes or field i is read again: the
  // records of the line import keep no padding, so theirs is put together in
  // a buffer of the table.
  std::string_view ReadField(std::size_t i) const;
  // Field i of the current record without its trailing blanks (empty at the
  // end position); valid until the table changes. Needs no padding.
  std::string_view ReadFieldTrimmed(std::size_t i) const;
  std::size_t FieldIndex(std::string_view name) const;
  // Stores value cut or blank-padded to the field width in the current record.
  void WriteField(std::size_t i, std::string_view value);
  void GoTop();
  void Skip();
  bool Eof() const;
  // The current record number; record count + 1 at the end position.
  std::size_t RecNo() const;
  std::size_t RecCount() const;
  // The deletion mark of the current record.
  bool Deleted() const;
  // Makes BASE.NTX on the key field (unique when the unique setting is on) and
  // makes it the active order; the current record becomes its first entry.
  void MakeIndex(std::string_view base, std::size_t key_field);
  void ReleaseIndex();
  // nullptr clears the filter.
  void SetFilter(Condition cond);
  // Writes pending changes of every table, closes all, selects area 1. The
  // records of a table in the file's own layout stay in memory, to be taken
  // up when that file is opened next, unchanged, instead of being read again.
  void CloseAll();
  // Lets go of the records kept by CloseAll.
  void ForgetClosed();
  // Writes pending changes of the selected table to its file.
  void Flush();

  // The records of the selected table, grouped by the trimmed value of field:
  // groups in ascending order of the full field value, records in record-number
  // order within a group. One pass over the table plus sorting the keys.
  struct Group {
    std::string key;  // the value trimmed with ALLTRIM
    std::vector<std::size_t> records;
  };
  std::vector<Group> GroupBy(std::size_t field) const;
  // Moves to record n (1..count; count + 1 is the end position), ignoring filter and order.
  void Goto(std::size_t n);

  bool unique = false;  // the global unique setting

  // Host paths of the work files this object created, for deletion when a run ends early.
  const std::vector<std::string>& created_files() const { return created_; }

 private:
  Table* Selected() const;
  // Creates the work file name (locked, never cut while another run holds it)
  // holding bytes; asks the alert with code until it can. Open on return.
  std::unique_ptr<HostFile> CreateWorkFile(const std::string& name, std::string_view bytes, int code);
  // Keeps the records of t, just written to its file, for the next opening.
  void KeepClosed(std::unique_ptr<Table> t);
  // Gives table the records kept for its file when the file is as it was
  // left and holds count records; false when they are to be read.
  bool TakeClosed(Table& table, std::size_t count);

  struct Closed {
    std::string host;
    HostStat stat;  // the file as the table left it
    std::unique_ptr<Table> table;
  };
  Dos& dos_;
  ErrorAlert& alert_;
  std::vector<std::unique_ptr<Table>> areas_;  // index = work area - 1; null when free
  std::size_t selected_ = 0;
  std::vector<std::string> created_;
  std::vector<Closed> closed_;
  std::uint64_t map_from_ = std::uint64_t{1} << 20;
};

}  // namespace folio
