#include "core/work_table.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/table_file.h"
#include "core/text.h"

namespace folio {

std::vector<FieldDef> FolioFields() { return {{"N_FUNCTION", 400}, {"N_RETURN", 400}, {"N_FILE", 200}}; }

std::vector<FieldDef> GlobalFields() { return {{"ROW", 240}}; }

namespace {

constexpr char kComponent[] = "DBFNTX";
constexpr int kOpenErrorCode = 1001;
constexpr int kCreateErrorCode = 1004;
constexpr int kIndexCreateErrorCode = 1006;
constexpr char kOpenError[] = "Open error";
constexpr char kCreateError[] = "Create error";
// Reported for a file that is there but is not a table of this program.
constexpr int kDosInvalidFormat = 11;

constexpr char kDeleteMark = '*';
constexpr char kKeepMark = ' ';

constexpr std::size_t kImportBlock = 1 << 20;
constexpr std::size_t kInterruptStride = 1 << 14;  // records between interrupt checks

// A host errno as a DOS error code; a lock held elsewhere is a sharing violation.
int DosCode(int err) {
  if (err == EWOULDBLOCK || err == EAGAIN) return kDosSharingViolation;
  return DosErrorFromErrno(err);
}

// Shows the alert for a failed create or open. True for Retry; false for
// Default where the caller can go on without the file; otherwise the run ends.
bool AskAlert(ErrorAlert& alert, int code, const char* description, const std::string& file, int os_code,
              bool default_skips) {
  AlertInfo info{kComponent, code, description, file, os_code};
  const AlertChoice choice = alert.Ask(info);
  if (choice == AlertChoice::kRetry) return true;
  if (choice == AlertChoice::kDefault && default_skips) return false;
  throw RunAborted{1, AlertLine1(info) + "\n" + AlertLine2(info) + "\n" + CallChain::Report()};
}

// The last component of a DOS path ("\" or "/" separate, "X:" names a drive).
std::string_view LastComponent(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Reads exactly n bytes; 0 or a DOS error code (a short file reads as a bad format).
int ReadFully(HostFile& f, char* buf, std::size_t n) {
  while (n > 0) {
    const std::int64_t got = f.Read(buf, n);
    if (got < 0) return DosCode(static_cast<int>(-got));
    if (got == 0) return kDosInvalidFormat;
    buf += got;
    n -= static_cast<std::size_t>(got);
  }
  return 0;
}

// Writes the whole file content in pieces at their offsets and cuts the file
// behind them; 0 or a DOS error code.
int WritePieces(HostFile& f, const std::vector<std::string_view>& pieces) {
  std::uint64_t at = 0;
  for (std::string_view p : pieces) {
    if (!p.empty()) {
      if (int err = f.PWrite(p.data(), p.size(), at)) return DosCode(err);
    }
    at += p.size();
  }
  if (int err = f.Truncate(at)) return DosCode(err);
  return 0;
}

// The value as ALLTRIM gives it, without copying.
std::string_view TrimView(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r' || v.front() == '\n'))
    v.remove_prefix(1);
  return v;
}

// Finds the first byte of [p, end) that ends or interrupts a line's text
// (CR, LF, 0x1A, 0x00); end when there is none.
const char* FindLineStop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(0x1A);
  const __m128i nul = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, eof), _mm_cmpeq_epi8(v, nul)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '\r' || c == '\n' || c == 0x1A || c == 0) return p;
  }
  return end;
}

}  // namespace

// One open table: its records held in one contiguous buffer of record-length
// slots (mark byte, then the field values), its position, filter and order.
class Table {
 public:
  Table(std::string alias, std::string file_name, std::unique_ptr<HostFile> file, TableLayout layout)
      : alias_(std::move(alias)), file_name_(std::move(file_name)), file_(std::move(file)),
        fields_(std::move(layout.fields)), record_len_(layout.record_len) {
    offsets_.push_back(0);
    for (const FieldDef& f : fields_) offsets_.push_back(offsets_.back() + static_cast<std::size_t>(f.width));
    blank_.assign(record_len_ - 1, ' ');
  }
  ~Table() { std::free(data_); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& alias() const { return alias_; }
  const std::string& file_name() const { return file_name_; }
  std::size_t width() const { return record_len_ - 1; }
  std::size_t count() const { return count_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  const std::vector<std::size_t>& offsets() const { return offsets_; }
  bool changed() const { return changed_; }

  // Reads the records of the file behind its header; 0 or a DOS error code.
  int Load(std::size_t count) {
    Reserve(count);
    if (int err = ReadFully(*file_, data_, count * record_len_)) return err;
    count_ = count;
    recno_ = 1;
    return 0;
  }

  char* Record(std::size_t n) { return data_ + (n - 1) * record_len_; }
  const char* Record(std::size_t n) const { return data_ + (n - 1) * record_len_; }
  RecordView View(std::size_t n) const { return RecordView(std::string_view(Record(n) + 1, width()), &offsets_); }

  // Room for n records in all; grows geometrically so that appending is
  // amortised constant. Large blocks are grown by the allocator in place.
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::size_t cap = std::max<std::size_t>({n, capacity_ + capacity_ / 2, 64});
    char* p = static_cast<char*>(std::realloc(data_, cap * record_len_));
    if (p == nullptr) throw std::bad_alloc();
    data_ = p;
    capacity_ = cap;
  }

  // A slot behind the last record, not yet counted: the caller fills it and commits it.
  char* PendingRecord() {
    Reserve(count_ + 1);
    return Record(count_ + 1);
  }
  void CommitRecord() {
    ++count_;
    changed_ = true;
  }

  // --- position ---
  bool Eof() const { return recno_ > count_; }
  std::size_t recno() const { return recno_; }
  std::string_view Field(std::size_t i) const {
    std::string_view rec = Eof() ? std::string_view(blank_) : std::string_view(Record(recno_) + 1, width());
    return rec.substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
  }
  bool Deleted() const { return !Eof() && Record(recno_)[0] == kDeleteMark; }

  bool Passes(std::size_t n) const { return !filter_ || filter_(View(n)); }

  void GoTop() {
    if (indexed_) {
      order_pos_ = 0;
      SettleInOrder();
    } else {
      recno_ = 1;
      SettleInRecords();
    }
  }
  void Skip() {
    if (Eof()) return;
    if (indexed_) {
      ++order_pos_;
      SettleInOrder();
    } else {
      ++recno_;
      SettleInRecords();
    }
  }
  void Goto(std::size_t n) {
    recno_ = n >= 1 && n <= count_ ? n : count_ + 1;
    if (indexed_) {
      auto it = std::find(order_.begin(), order_.end(), static_cast<std::uint32_t>(recno_));
      order_pos_ = static_cast<std::size_t>(it - order_.begin());
    }
  }
  void GoEnd() {
    recno_ = count_ + 1;
    order_pos_ = order_.size();
  }

  // --- changes ---
  void Empty() {
    count_ = 0;
    order_.clear();
    GoEnd();
    changed_ = true;
  }
  void AppendBlank() {
    char* rec = PendingRecord();
    rec[0] = kKeepMark;
    std::memset(rec + 1, ' ', width());
    CommitRecord();
    recno_ = count_;
    order_pos_ = order_.size();
  }
  void WriteField(std::size_t i, std::string_view value) {
    if (Eof()) return;
    char* dst = Record(recno_) + 1 + offsets_[i];
    const std::size_t w = offsets_[i + 1] - offsets_[i];
    const std::size_t n = std::min(w, value.size());
    std::memcpy(dst, value.data(), n);
    std::memset(dst + n, ' ', w - n);
    changed_ = true;
  }
  void DeleteWhere(const Condition& cond) {
    for (std::size_t n = 1; n <= count_; ++n) {
      if (n % kInterruptStride == 0) ThrowIfInterrupted();
      if (cond(View(n))) {
        Record(n)[0] = kDeleteMark;
        changed_ = true;
      }
    }
    GoEnd();  // the walk over all records ends behind the last one
  }
  void Pack() {
    std::vector<std::uint32_t> renumber(indexed_ ? count_ + 1 : 0, 0);
    std::size_t kept = 0;
    for (std::size_t n = 1; n <= count_; ++n) {
      if (n % kInterruptStride == 0) ThrowIfInterrupted();
      if (Record(n)[0] == kDeleteMark) continue;
      ++kept;
      if (kept != n) std::memcpy(Record(kept), Record(n), record_len_);
      if (indexed_) renumber[n] = static_cast<std::uint32_t>(kept);
    }
    if (kept != count_) changed_ = true;
    count_ = kept;
    if (indexed_) {
      std::vector<std::uint32_t> order;
      for (std::uint32_t r : order_)
        if (renumber[r] != 0) order.push_back(renumber[r]);
      order_ = std::move(order);
    }
    GoTop();
  }
  // Drops the records from number count + 1 on.
  void Truncate(std::size_t count) {
    count_ = count;
    GoEnd();
  }

  // --- filter and order ---
  void SetFilter(Condition cond) { filter_ = std::move(cond); }
  void SetOrder(std::vector<std::uint32_t> order, std::unique_ptr<HostFile> index_file) {
    order_ = std::move(order);
    index_file_ = std::move(index_file);
    indexed_ = true;
  }
  void ReleaseOrder() {
    indexed_ = false;
    order_.clear();
    index_file_.reset();
  }

  // Rewrites the file when the table changed: header with today's date and the
  // count, the records, the end byte, and nothing behind it. The header goes
  // first, so a write cut short leaves a file whose count exceeds what it
  // holds; a failed write empties the file, which no later open takes for a
  // table. 0 or a DOS error code.
  int Flush() {
    if (!changed_) return 0;
    const std::string header = EncodeTableHeader(fields_, static_cast<std::uint32_t>(count_), Today());
    static const char kEof = kTableEofByte;
    int err = WritePieces(*file_, {header, std::string_view(data_ ? data_ : "", count_ * record_len_),
                                   std::string_view(&kEof, 1)});
    if (err != 0) {
      file_->Truncate(0);
      return err;
    }
    changed_ = false;
    return 0;
  }

 private:
  void SettleInRecords() {
    while (recno_ <= count_ && !Passes(recno_)) ++recno_;
  }
  void SettleInOrder() {
    while (order_pos_ < order_.size() && !Passes(order_[order_pos_])) ++order_pos_;
    recno_ = order_pos_ < order_.size() ? order_[order_pos_] : count_ + 1;
  }

  std::string alias_;
  std::string file_name_;
  std::unique_ptr<HostFile> file_;  // held open, and locked, while the table is open
  std::vector<FieldDef> fields_;
  std::vector<std::size_t> offsets_;  // field i spans [offsets_[i], offsets_[i + 1]) of the values
  std::size_t record_len_;
  std::string blank_;  // the values read at the end position

  char* data_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  std::size_t recno_ = 1;
  bool changed_ = false;

  Condition filter_;
  bool indexed_ = false;
  std::vector<std::uint32_t> order_;  // record numbers in key order
  std::size_t order_pos_ = 0;
  std::unique_ptr<HostFile> index_file_;
};

WorkTables::WorkTables(Dos& dos, ErrorAlert& alert) : dos_(dos), alert_(alert) {}

WorkTables::~WorkTables() { CloseAll(); }

Table* WorkTables::Selected() const { return selected_ < areas_.size() ? areas_[selected_].get() : nullptr; }

void WorkTables::CreateTable(std::string_view base, const std::vector<FieldDef>& fields) {
  const std::string name = std::string(base) + ".DBF";
  assert(!fields.empty() && HeaderLength(fields.size()) <= 0xFFFF && RecordLength(fields) <= 0xFFFF);
  for (;;) {
    std::string host;
    std::unique_ptr<HostFile> file;
    int err = dos_.Resolve(name, true, &host);
    if (err == 0) err = DosCode(dos_.fs().Open(host, OpenMode::kCreateLocked, &file));
    if (err == 0) {
      if (std::find(created_.begin(), created_.end(), host) == created_.end()) created_.push_back(host);
      std::string bytes = EncodeTableHeader(fields, 0, Today());
      bytes += kTableEofByte;
      err = WritePieces(*file, {bytes});
      if (err == 0) return;
      file->Truncate(0);
    }
    AskAlert(alert_, kCreateErrorCode, kCreateError, name, err, false);
  }
}

void WorkTables::OpenTable(std::string_view base) {
  const std::string name = std::string(base) + ".DBF";
  for (;;) {
    std::string host;
    std::unique_ptr<HostFile> file;
    int err = dos_.Resolve(name, false, &host);
    if (err == 0) err = DosCode(dos_.fs().Open(host, OpenMode::kReadWriteLocked, &file));
    std::unique_ptr<Table> table;
    if (err == 0) {
      const std::int64_t size = file->Size();
      std::string header(kTablePrefixSize, '\0');
      TableLayout layout;
      if (size < 0) {
        err = DosCode(static_cast<int>(-size));
      } else if (static_cast<std::uint64_t>(size) < kTablePrefixSize) {
        err = kDosInvalidFormat;
      } else if ((err = ReadFully(*file, header.data(), kTablePrefixSize)) == 0) {
        const std::size_t header_len = HeaderLengthOf(header);
        if (header_len == 0 || header_len > static_cast<std::uint64_t>(size)) {
          err = kDosInvalidFormat;
        } else {
          header.resize(header_len);
          err = ReadFully(*file, header.data() + kTablePrefixSize, header_len - kTablePrefixSize);
          if (err == 0 && !ParseTableHeader(header, static_cast<std::uint64_t>(size), &layout))
            err = kDosInvalidFormat;
        }
      }
      if (err == 0) {
        const std::size_t count = layout.count;
        table = std::make_unique<Table>(UPPER(LastComponent(base)), name, std::move(file), std::move(layout));
        err = table->Load(count);
      }
    }
    if (err == 0) {
      auto free_area = std::find(areas_.begin(), areas_.end(), nullptr);
      if (free_area == areas_.end()) free_area = areas_.insert(areas_.end(), nullptr);
      *free_area = std::move(table);
      selected_ = static_cast<std::size_t>(free_area - areas_.begin());
      return;
    }
    AskAlert(alert_, kOpenErrorCode, kOpenError, name, err, false);
  }
}

void WorkTables::Select(std::string_view alias) {
  const std::string want = UPPER(alias);
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    if (areas_[i] && areas_[i]->alias() == want) {
      selected_ = i;
      return;
    }
  }
  assert(false && "no open table has that alias");
}

void WorkTables::Empty() {
  if (Table* t = Selected()) t->Empty();
}

void WorkTables::ImportLines(std::string_view name) {
  Table* t = Selected();
  if (t == nullptr) return;
  std::string file_name(name);
  if (LastComponent(file_name).find('.') == std::string_view::npos) file_name += ".TXT";

  const std::size_t first_new = t->count();
  const bool was_at_end = t->Eof();
  for (;;) {
    std::unique_ptr<HostFile> file;
    int err = dos_.OpenRead(file_name, &file);
    if (err == 0) {
      // Lines of the file become records. The text of a line ends at CR, LF,
      // 0x1A (which also ends the data) or when the record is full; 0x00 is
      // dropped. After a CR or a full record the rest of the line, up to and
      // including the next LF, is passed over. A line that the data's end cuts
      // before any byte was stored gives no record.
      const std::size_t w = t->width();
      std::unique_ptr<char[]> block(new char[kImportBlock]);
      char* rec = t->PendingRecord();
      std::size_t filled = 0;
      bool skipping = false;
      bool data_ended = false;
      auto commit = [&] {
        rec[0] = kKeepMark;
        std::memset(rec + 1 + filled, ' ', w - filled);
        t->CommitRecord();
        rec = t->PendingRecord();
        filled = 0;
      };
      while (!data_ended) {
        ThrowIfInterrupted();
        const std::int64_t got = file->Read(block.get(), kImportBlock);
        if (got < 0) {
          err = DosCode(static_cast<int>(-got));
          break;
        }
        if (got == 0) {
          if (!skipping && filled > 0) commit();
          break;
        }
        const char* p = block.get();
        const char* end = p + got;
        while (p < end) {
          if (skipping) {
            if (*p == '\n') {  // the LF of a CR LF pair
              ++p;
              skipping = false;
              continue;
            }
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = lf ? lf : end;
            if (std::memchr(p, 0x1A, static_cast<std::size_t>(stop - p)) != nullptr) {
              data_ended = true;
              break;
            }
            if (lf == nullptr) {
              p = end;
              break;
            }
            p = lf + 1;
            skipping = false;
            continue;
          }
          const char* limit = end - p > static_cast<std::ptrdiff_t>(w - filled) ? p + (w - filled) : end;
          const char* q = FindLineStop(p, limit);
          std::memcpy(rec + 1 + filled, p, static_cast<std::size_t>(q - p));
          filled += static_cast<std::size_t>(q - p);
          p = q;
          if (q == limit) {
            if (filled == w) {
              commit();
              skipping = true;
            }
            continue;
          }
          const char c = *q;
          ++p;
          if (c == '\n') {
            commit();
          } else if (c == '\r') {
            commit();
            skipping = true;
          } else if (c == 0x1A) {
            if (filled > 0) commit();
            data_ended = true;
            break;
          }
          // 0x00 is dropped.
        }
      }
      if (err == 0) {
        if (was_at_end) t->GoEnd();
        return;
      }
      t->Truncate(first_new);  // a file that could not be read whole adds nothing
    }
    if (!AskAlert(alert_, kOpenErrorCode, kOpenError, file_name, err, true)) return;
  }
}

void WorkTables::DeleteWhere(const Condition& cond) {
  if (Table* t = Selected()) t->DeleteWhere(cond);
}

void WorkTables::Pack() {
  if (Table* t = Selected()) t->Pack();
}

void WorkTables::AppendBlank() {
  if (Table* t = Selected()) t->AppendBlank();
}

std::string_view WorkTables::ReadField(std::size_t i) const {
  const Table* t = Selected();
  if (t == nullptr || i >= t->fields().size()) return {};
  return t->Field(i);
}

std::size_t WorkTables::FieldIndex(std::string_view name) const {
  const Table* t = Selected();
  if (t != nullptr) {
    const std::string want = UPPER(name);
    for (std::size_t i = 0; i < t->fields().size(); ++i)
      if (t->fields()[i].name == want) return i;
  }
  assert(false && "no such field");
  return static_cast<std::size_t>(-1);
}

void WorkTables::WriteField(std::size_t i, std::string_view value) {
  Table* t = Selected();
  if (t != nullptr && i < t->fields().size()) t->WriteField(i, value);
}

void WorkTables::GoTop() {
  if (Table* t = Selected()) t->GoTop();
}

void WorkTables::Skip() {
  if (Table* t = Selected()) t->Skip();
}

bool WorkTables::Eof() const {
  const Table* t = Selected();
  return t == nullptr || t->Eof();
}

std::size_t WorkTables::RecNo() const {
  const Table* t = Selected();
  return t == nullptr ? 0 : t->recno();
}

std::size_t WorkTables::RecCount() const {
  const Table* t = Selected();
  return t == nullptr ? 0 : t->count();
}

bool WorkTables::Deleted() const {
  const Table* t = Selected();
  return t != nullptr && t->Deleted();
}

void WorkTables::MakeIndex(std::string_view base, std::size_t key_field) {
  Table* t = Selected();
  if (t == nullptr || key_field >= t->fields().size()) return;
  const std::size_t key_at = t->offsets()[key_field];
  const std::size_t key_width = t->offsets()[key_field + 1] - key_at;
  auto key_of = [&](std::uint32_t n) { return std::string_view(t->Record(n) + 1 + key_at, key_width); };
  // Full keys, blanks included, in the order of their unsigned bytes
  // (memcmp); equal keys keep record-number order.
  auto less = [&](std::uint32_t a, std::uint32_t b) {
    const int c = std::memcmp(key_of(a).data(), key_of(b).data(), key_width);
    return c < 0 || (c == 0 && a < b);
  };

  std::vector<std::uint32_t> order;
  if (unique) {
    // Each distinct key once, by its lowest record number.
    std::unordered_map<std::string_view, std::uint32_t> first;
    for (std::uint32_t n = 1; n <= t->count(); ++n) first.try_emplace(key_of(n), n);
    order.reserve(first.size());
    for (const auto& [key, n] : first) order.push_back(n);
  } else {
    order.resize(t->count());
    for (std::uint32_t n = 1; n <= t->count(); ++n) order[n - 1] = n;
  }
  std::sort(order.begin(), order.end(), less);

  // The index being replaced lets go of its file first.
  t->ReleaseOrder();
  const std::string name = std::string(base) + ".NTX";
  const std::string bytes = EncodeIndexFile(key_field, key_width, unique, order);
  for (;;) {
    std::string host;
    std::unique_ptr<HostFile> file;
    int err = dos_.Resolve(name, true, &host);
    if (err == 0) err = DosCode(dos_.fs().Open(host, OpenMode::kCreateLocked, &file));
    if (err == 0) {
      if (std::find(created_.begin(), created_.end(), host) == created_.end()) created_.push_back(host);
      err = WritePieces(*file, {bytes});
      if (err == 0) {
        t->SetOrder(std::move(order), std::move(file));
        t->GoTop();
        return;
      }
      file->Truncate(0);
    }
    AskAlert(alert_, kIndexCreateErrorCode, kCreateError, name, err, false);
  }
}

void WorkTables::ReleaseIndex() {
  if (Table* t = Selected()) t->ReleaseOrder();
}

void WorkTables::SetFilter(Condition cond) {
  if (Table* t = Selected()) t->SetFilter(std::move(cond));
}

void WorkTables::CloseAll() {
  for (std::unique_ptr<Table>& t : areas_) {
    if (t) t->Flush();
    t.reset();
  }
  areas_.clear();
  selected_ = 0;
}

void WorkTables::Flush() {
  if (Table* t = Selected()) t->Flush();
}

std::vector<WorkTables::Group> WorkTables::GroupBy(std::size_t field) const {
  std::vector<Group> out;
  const Table* t = Selected();
  if (t == nullptr || field >= t->fields().size()) return out;
  const std::size_t at = t->offsets()[field];
  const std::size_t width = t->offsets()[field + 1] - at;

  struct Pending {
    std::string_view full;  // the full value of the group's first record
    std::vector<std::size_t> records;
  };
  std::vector<Pending> groups;
  std::unordered_map<std::string_view, std::size_t> index;  // trimmed value -> group
  for (std::size_t n = 1; n <= t->count(); ++n) {
    const std::string_view full(t->Record(n) + 1 + at, width);
    auto [it, added] = index.try_emplace(TrimView(full), groups.size());
    if (added) groups.push_back(Pending{full, {}});
    groups[it->second].records.push_back(n);
  }
  std::vector<std::size_t> sorted(groups.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  std::sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
    return std::memcmp(groups[a].full.data(), groups[b].full.data(), width) < 0;
  });
  out.reserve(groups.size());
  for (std::size_t g : sorted) out.push_back(Group{std::string(TrimView(groups[g].full)), std::move(groups[g].records)});
  return out;
}

void WorkTables::Goto(std::size_t n) {
  if (Table* t = Selected()) t->Goto(n);
}

}  // namespace folio
