#include "core/work_table.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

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

// Text files are read in blocks small enough to be still in the cache when
// they are cut into lines.
constexpr std::size_t kImportBlock = 1 << 18;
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

std::string_view TrimEnd(std::string_view v) { return v.substr(0, TrimmedLength(v)); }

// Compares the values a and b as they stand padded with blanks to one width
// (a and b without their trailing blanks), by unsigned bytes: as memcmp of the
// padded values.
int ComparePadded(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    if (int c = std::memcmp(a.data(), b.data(), common)) return c;
  }
  // The longer one meets the other's blanks; it holds a byte other than a blank.
  std::string_view rest = a.size() > common ? a.substr(common) : b.substr(common);
  if (rest.empty()) return 0;
  std::size_t k = 0;
  while (rest[k] == ' ') ++k;
  const bool above = static_cast<unsigned char>(rest[k]) > static_cast<unsigned char>(' ');
  return (a.size() > common) == above ? 1 : -1;
}

// A growable block of memory in a mapping of its own: growing and shrinking
// move no bytes (the kernel moves or drops whole pages).
class PageBuffer {
 public:
  PageBuffer() = default;
  ~PageBuffer() { Free(); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

  // Room for at least n bytes; the bytes held stay. Grows geometrically.
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    const std::size_t cap = RoundUp(std::max(n, capacity_ + capacity_ / 2));
    void* p = data_ == nullptr ? ::mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : ::mremap(data_, capacity_, cap, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = cap;
  }
  // Gives back the pages behind the first n bytes (one page stays).
  void ShrinkTo(std::size_t n) {
    n = RoundUp(std::max<std::size_t>(n, 1));
    if (n >= capacity_) return;
    void* p = ::mremap(data_, capacity_, n, 0);
    if (p == MAP_FAILED) return;  // the memory stays in use
    capacity_ = n;
  }
  void Free() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }

 private:
  static std::size_t RoundUp(std::size_t n) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
  }
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// A record of the line layout in one word: the offset of its stored bytes in
// the line text (bits 24 to 63), how many bytes it stored (bits 8 to 23, at
// most the record width) and its mark byte (bits 0 to 7).
using LineSlot = std::uint64_t;
constexpr std::uint64_t kMaxTextSize = std::uint64_t{1} << 40;

constexpr LineSlot MakeSlot(std::size_t offset, std::size_t len, char mark) {
  return static_cast<LineSlot>(offset) << 24 | static_cast<LineSlot>(len) << 8 | static_cast<unsigned char>(mark);
}
constexpr std::size_t SlotOffset(LineSlot s) { return static_cast<std::size_t>(s >> 24); }
constexpr std::size_t SlotLength(LineSlot s) { return static_cast<std::size_t>((s >> 8) & 0xFFFF); }
constexpr char SlotMark(LineSlot s) { return static_cast<char>(s & 0xFF); }
constexpr LineSlot WithMark(LineSlot s, char mark) { return (s & ~LineSlot{0xFF}) | static_cast<unsigned char>(mark); }

// Where the bytes that end or interrupt a line's text (LF, CR, 0x1A, 0x00)
// stand in the 64 bytes at p, one bit per byte.
struct StopBits {
  std::uint64_t lf = 0;
  std::uint64_t cr = 0;
  std::uint64_t other = 0;  // 0x1A and 0x00
};

StopBits FindStops(const char* p) {
  // The text streams in from memory; the processor's own prefetching stops
  // at page edges, so the next page is asked for ahead of time (a prefetch
  // never faults, even past the text's end).
  __builtin_prefetch(p + 2048);
  StopBits m;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eof = _mm_set1_epi8(0x1A);
  const __m128i nul = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const int shift = 16 * k;
    m.lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << shift;
    m.cr |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << shift;
    const __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(v, eof), _mm_cmpeq_epi8(v, nul));
    m.other |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(odd))) << shift;
  }
#else
  for (int k = 0; k < 64; ++k) {
    const std::uint64_t bit = std::uint64_t{1} << k;
    if (p[k] == '\n') m.lf |= bit;
    if (p[k] == '\r') m.cr |= bit;
    if (p[k] == 0x1A || p[k] == 0) m.other |= bit;
  }
#endif
  return m;
}

}  // namespace

std::string_view RecordView::Padded(std::size_t from, std::size_t to) const {
  assert(scratch_ != nullptr);
  const std::size_t kept = from < stored_.size() ? std::min(to, stored_.size()) - from : 0;
  std::memcpy(scratch_ + from, stored_.data() + from, kept);
  std::memset(scratch_ + from + kept, ' ', to - from - kept);
  return std::string_view(scratch_ + from, to - from);
}

std::string_view RecordView::FieldTrimmed(std::size_t i) const {
  const std::size_t from = (*offsets_)[i];
  if (from >= stored_.size()) return {};
  return TrimEnd(stored_.substr(from, std::min((*offsets_)[i + 1], stored_.size()) - from));
}

// One open table, its position, filter and order. Its records are held in one
// of two layouts:
// - dense: one buffer of record-length slots (mark byte, then the values);
// - lines: what the line import made, kept short: the bytes of the imported
//   files in one text buffer, and per record one LineSlot naming its stored
//   bytes; the blanks that fill a record to its width are not kept.
// A table turns dense when a record is appended or a field is written.
class Table {
 public:
  Table(std::string alias, std::string file_name, std::string host, std::unique_ptr<HostFile> file,
        TableLayout layout)
      : alias_(std::move(alias)), file_name_(std::move(file_name)), host_(std::move(host)), file_(std::move(file)),
        fields_(std::move(layout.fields)), record_len_(layout.record_len) {
    offsets_.push_back(0);
    for (const FieldDef& f : fields_) offsets_.push_back(offsets_.back() + static_cast<std::size_t>(f.width));
    blank_.assign(record_len_ - 1, ' ');
    field_scratch_.assign(record_len_ - 1, ' ');
    view_scratch_.assign(record_len_ - 1, ' ');
  }
  ~Table() { std::free(data_); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& alias() const { return alias_; }
  const std::string& file_name() const { return file_name_; }
  const std::string& host() const { return host_; }
  std::size_t width() const { return record_len_ - 1; }
  std::size_t count() const { return count_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  std::size_t FieldWidth(std::size_t f) const { return offsets_[f + 1] - offsets_[f]; }
  bool changed() const { return changed_; }

  // Whether the table holds its records in the dense layout, as its file does.
  bool dense() const { return !lines_; }
  // Closes the file, which also gives up its lock; the records stay.
  void CloseFile() { file_.reset(); }
  // Gives back the room kept for more records.
  void ShrinkToFit() {
    if (lines_ || capacity_ == count_ || count_ == 0) return;
    if (char* p = static_cast<char*>(std::realloc(data_, count_ * record_len_))) {
      data_ = p;
      capacity_ = count_;
    }
  }
  // Takes the records of `from`, a closed table of the same file with the
  // same fields, instead of reading them. False when the fields differ.
  bool TakeRecords(Table& from) {
    if (!from.dense() || from.record_len_ != record_len_ || from.fields_.size() != fields_.size()) return false;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (from.fields_[i].name != fields_[i].name || from.fields_[i].width != fields_[i].width) return false;
    }
    std::swap(data_, from.data_);
    std::swap(capacity_, from.capacity_);
    count_ = from.count_;
    recno_ = 1;
    return true;
  }

  // Reads the records of the file behind its header; 0 or a DOS error code.
  int Load(std::size_t count) {
    Reserve(count);
    if (int err = ReadFully(*file_, data_, count * record_len_)) return err;
    count_ = count;
    recno_ = 1;
    return 0;
  }

  // --- records ---
  // The bytes record n keeps of its values: all of them (dense), or the first
  // ones, the rest being blanks (lines).
  std::string_view Stored(std::size_t n) const {
    if (lines_) {
      const LineSlot s = Slots()[n - 1];
      return std::string_view(TextData() + SlotOffset(s), SlotLength(s));
    }
    return std::string_view(Record(n) + 1, width());
  }
  char Mark(std::size_t n) const { return lines_ ? SlotMark(Slots()[n - 1]) : Record(n)[0]; }
  void SetMark(std::size_t n, char mark) {
    if (lines_) {
      Slots()[n - 1] = WithMark(Slots()[n - 1], mark);
    } else {
      Record(n)[0] = mark;
    }
  }
  RecordView View(std::size_t n) const {
    if (lines_) return RecordView(Stored(n), &offsets_, view_scratch_.data());
    return RecordView(Stored(n), &offsets_);
  }
  // Field f of record n without its trailing blanks.
  std::string_view Trimmed(std::size_t n, std::size_t f) const {
    const std::string_view s = Stored(n);
    if (offsets_[f] >= s.size()) return {};
    return TrimEnd(s.substr(offsets_[f], std::min(offsets_[f + 1], s.size()) - offsets_[f]));
  }

  // --- position ---
  bool Eof() const { return recno_ > count_; }
  std::size_t recno() const { return recno_; }
  std::string_view Field(std::size_t i) const {
    const std::size_t from = offsets_[i], to = offsets_[i + 1];
    if (Eof()) return std::string_view(blank_).substr(from, to - from);
    const std::string_view s = Stored(recno_);
    if (to <= s.size()) return s.substr(from, to - from);
    const std::size_t kept = from < s.size() ? s.size() - from : 0;
    std::memcpy(field_scratch_.data() + from, s.data() + from, kept);
    std::memset(field_scratch_.data() + from + kept, ' ', to - from - kept);
    return std::string_view(field_scratch_).substr(from, to - from);
  }
  std::string_view FieldTrimmed(std::size_t i) const { return Eof() ? std::string_view() : Trimmed(recno_, i); }
  bool Deleted() const { return !Eof() && Mark(recno_) == kDeleteMark; }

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
    text_size_ = 0;  // the memory stays for the next import, which gives back what it does not need
    mapped_.reset();
    order_.clear();
    GoEnd();
    changed_ = true;
  }
  void AppendBlank() {
    MakeDense();
    Reserve(count_ + 1);
    char* rec = Record(count_ + 1);
    rec[0] = kKeepMark;
    std::memset(rec + 1, ' ', width());
    ++count_;
    changed_ = true;
    recno_ = count_;
    order_pos_ = order_.size();
  }
  void WriteField(std::size_t i, std::string_view value) {
    if (Eof()) return;
    MakeDense();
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
        SetMark(n, kDeleteMark);
        changed_ = true;
      }
    }
    GoEnd();  // the walk over all records ends behind the last one
  }
  void Pack() {
    std::vector<std::uint32_t> renumber(indexed_ ? count_ + 1 : 0, 0);
    std::size_t kept = 0;
    std::size_t kept_bytes = 0;
    for (std::size_t n = 1; n <= count_; ++n) {
      if (n % kInterruptStride == 0) ThrowIfInterrupted();
      if (Mark(n) == kDeleteMark) continue;
      ++kept;
      if (lines_) {
        Slots()[kept - 1] = Slots()[n - 1];
        kept_bytes += SlotLength(Slots()[n - 1]);
      } else if (kept != n) {
        std::memcpy(Record(kept), Record(n), record_len_);
      }
      if (indexed_) renumber[n] = static_cast<std::uint32_t>(kept);
    }
    if (kept != count_) changed_ = true;
    count_ = kept;
    // Mapped text is the file's own pages: copying the kept bytes out would
    // take more memory, not less.
    if (lines_ && !mapped_ && kept_bytes < text_size_ / 2) CompactText();
    if (indexed_) {
      std::vector<std::uint32_t> order;
      for (std::uint32_t r : order_)
        if (renumber[r] != 0) order.push_back(renumber[r]);
      order_ = std::move(order);
    }
    GoTop();
  }

  // Appends one record per line of the file; 0, or a DOS error code when the
  // file could not be read to its end (and nothing was added). Into an empty
  // table, a file of at least map_from bytes is mapped rather than read.
  int ImportLines(HostFile& file, std::uint64_t map_from);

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
    const int err = lines_ ? WriteLines(header)
                           : WritePieces(*file_, {header, std::string_view(data_ ? data_ : "", count_ * record_len_),
                                                  std::string_view(&kEof, 1)});
    if (err != 0) {
      file_->Truncate(0);
      return err;
    }
    changed_ = false;
    return 0;
  }

 private:
  char* Record(std::size_t n) { return data_ + (n - 1) * record_len_; }
  const char* Record(std::size_t n) const { return data_ + (n - 1) * record_len_; }
  LineSlot* Slots() const { return reinterpret_cast<LineSlot*>(slots_.data()); }
  // The line text: the mapped file, or the table's own memory.
  char* TextData() const { return mapped_ ? mapped_->data() : text_.data(); }
  // Puts the mapped text into the table's own memory at the same offsets,
  // with room for n bytes in all; false when the file shrank under the
  // mapping (what it lost reads as zeros).
  bool OwnText(std::size_t n) {
    ReserveText(std::max(n, text_size_));
    if (text_size_ > 0) std::memcpy(text_.data(), mapped_->data(), text_size_);
    const bool whole = !mapped_->damaged();
    mapped_.reset();
    return whole;
  }

  // Room for n dense records in all; grows geometrically so that appending is
  // amortised constant. Large blocks are grown by the allocator in place.
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::size_t cap = std::max<std::size_t>({n, capacity_ + capacity_ / 2, 64});
    char* p = static_cast<char*>(std::realloc(data_, cap * record_len_));
    if (p == nullptr) throw std::bad_alloc();
    data_ = p;
    capacity_ = cap;
  }
  // Room for n bytes of text; there is always some, so that the stored
  // bytes of every record, empty ones too, have an address.
  void ReserveText(std::size_t n) {
    if (n > kMaxTextSize) throw std::bad_alloc();
    text_.Reserve(std::max<std::size_t>(n, 1));
  }
  void ReserveSlots(std::size_t n) { slots_.Reserve(n * sizeof(LineSlot)); }
  std::size_t slot_capacity() const { return slots_.capacity() / sizeof(LineSlot); }

  // Puts the records into the dense layout, each padded to its width.
  void MakeDense() {
    if (!lines_) return;
    Reserve(count_);
    for (std::size_t n = 1; n <= count_; ++n) {
      const std::string_view s = Stored(n);
      char* rec = Record(n);
      rec[0] = Mark(n);
      std::memcpy(rec + 1, s.data(), s.size());
      std::memset(rec + 1 + s.size(), ' ', width() - s.size());
    }
    lines_ = false;
    text_size_ = 0;
    mapped_.reset();
    text_.Free();
    slots_.Free();
  }
  // Puts the records into the line layout, each without its trailing blanks.
  void MakeLines() {
    if (lines_) return;
    std::size_t bytes = 0;
    for (std::size_t n = 1; n <= count_; ++n) bytes += TrimmedLength(Stored(n));
    ReserveText(bytes);
    ReserveSlots(count_);
    std::size_t at = 0;
    for (std::size_t n = 1; n <= count_; ++n) {
      const std::string_view s = TrimEnd(Stored(n));
      if (!s.empty()) std::memcpy(text_.data() + at, s.data(), s.size());
      Slots()[n - 1] = MakeSlot(at, s.size(), Record(n)[0]);
      at += s.size();
    }
    text_size_ = at;
    lines_ = true;
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
  }
  // Moves the stored bytes of the records together at the front of the text.
  // The records' bytes stand in record order, so no move overwrites bytes
  // still to be moved.
  void CompactText() {
    std::size_t at = 0;
    for (std::size_t n = 1; n <= count_; ++n) {
      const LineSlot s = Slots()[n - 1];
      const std::size_t len = SlotLength(s);
      assert(SlotOffset(s) >= at);
      if (len > 0 && SlotOffset(s) != at) std::memmove(text_.data() + at, text_.data() + SlotOffset(s), len);
      Slots()[n - 1] = MakeSlot(at, len, SlotMark(s));
      at += len;
    }
    text_size_ = at;
    text_.ShrinkTo(at);
    slots_.ShrinkTo(count_ * sizeof(LineSlot));
  }

  // Writes the file of a table in the line layout: the header, the records
  // padded to their width a block at a time, the end byte. 0 or a DOS error code.
  int WriteLines(const std::string& header) {
    if (int err = file_->PWrite(header.data(), header.size(), 0)) return DosCode(err);
    std::uint64_t at = header.size();
    const std::size_t block = std::max(kImportBlock, record_len_ + 1);
    std::unique_ptr<char[]> buf(new char[block]);
    std::size_t fill = 0;
    auto flush = [&]() -> int {
      if (fill == 0) return 0;
      if (int err = file_->PWrite(buf.get(), fill, at)) return DosCode(err);
      at += fill;
      fill = 0;
      return 0;
    };
    for (std::size_t n = 1; n <= count_; ++n) {
      if (fill + record_len_ > block) {
        if (int err = flush()) return err;
      }
      char* rec = buf.get() + fill;
      const std::string_view s = Stored(n);
      rec[0] = Mark(n);
      std::memcpy(rec + 1, s.data(), s.size());
      std::memset(rec + 1 + s.size(), ' ', width() - s.size());
      fill += record_len_;
    }
    buf[fill++] = kTableEofByte;
    if (int err = flush()) return err;
    if (int err = file_->Truncate(at)) return DosCode(err);
    return 0;
  }

  void SettleInRecords() {
    while (recno_ <= count_ && !Passes(recno_)) ++recno_;
  }
  void SettleInOrder() {
    while (order_pos_ < order_.size() && !Passes(order_[order_pos_])) ++order_pos_;
    recno_ = order_pos_ < order_.size() ? order_[order_pos_] : count_ + 1;
  }

  friend class LineSplitter;

  std::string alias_;
  std::string file_name_;
  std::string host_;                // where the file is on the host
  std::unique_ptr<HostFile> file_;  // held open, and locked, while the table is open
  std::vector<FieldDef> fields_;
  std::vector<std::size_t> offsets_;  // field i spans [offsets_[i], offsets_[i + 1]) of the values
  std::size_t record_len_;
  std::string blank_;                   // the values read at the end position
  mutable std::string field_scratch_;  // padded values handed out by Field
  mutable std::string view_scratch_;   // padded values handed out by record views

  std::size_t count_ = 0;
  std::size_t recno_ = 1;
  bool changed_ = false;

  // Dense layout.
  char* data_ = nullptr;
  std::size_t capacity_ = 0;  // records

  // Line layout.
  bool lines_ = false;
  PageBuffer text_;          // the imported bytes; records' stored bytes in record order
  std::unique_ptr<MappedFile> mapped_;  // or, for a single file, the file itself
  std::size_t text_size_ = 0;
  PageBuffer slots_;         // count_ LineSlots

  Condition filter_;
  bool indexed_ = false;
  std::vector<std::uint32_t> order_;  // record numbers in key order
  std::size_t order_pos_ = 0;
  std::unique_ptr<HostFile> index_file_;
};

// Cuts the imported text into records as it arrives, a block at a time.
//
// The text of a line ends at CR, LF, 0x1A (which also ends the data) or when
// the record is full; 0x00 is dropped. After a CR or a full record the rest of
// the line, up to and including the next LF, is passed over. A line that the
// data's end cuts before any byte was stored gives no record.
//
// The bytes of a line stay where they were read: a record names them in the
// text. Only a dropped 0x00 moves the bytes behind it down to close the gap.
class LineSplitter {
 public:
  LineSplitter(Table& t, std::size_t start) : t_(t), width_(t.width()), line_(start), seg_(start) {}

  bool ended() const { return ended_; }

  // Takes in the bytes [from, to) of the text.
  void Feed(std::size_t from, std::size_t to) {
    char* text = t_.TextData();
    LineSlot* out = t_.Slots() + t_.count_;
    LineSlot* room_end = t_.Slots() + t_.slot_capacity();
    // Room for a record per byte of the next 64 and one more.
    auto make_room = [&] {
      if (room_end - out > 64) return;
      Added(static_cast<std::size_t>(out - t_.Slots()));
      t_.ReserveSlots(t_.count_ + 65);
      out = t_.Slots() + t_.count_;
      room_end = t_.Slots() + t_.slot_capacity();
    };
    const std::size_t width = width_;
    std::size_t i = from;
    // Blocks of 64 bytes.
    while (!ended_ && i + 64 <= to) {
      if (!skipping_ && seg_ == line_) {
        // The common blocks: lines that end at LF or at a CR LF inside the
        // block, no 0x00 in the line so far, no 0x1A. The text ends before
        // the CR of a CR LF. (A CR as the last byte of a block is met byte by
        // byte.)
        std::size_t line = line_;
        for (; i + 64 <= to; i += 64) {
          const StopBits m = FindStops(text + i);
          if (m.other != 0 || (m.cr & ~(m.lf >> 1)) != 0) break;
          make_room();
          const std::uint64_t cr_before = m.cr << 1;
          for (std::uint64_t lfs = m.lf; lfs != 0; lfs &= lfs - 1) {
            const unsigned k = static_cast<unsigned>(__builtin_ctzll(lfs));
            const std::size_t e = i + k;
            const std::size_t len = e - line - static_cast<std::size_t>((cr_before >> k) & 1);
            *out++ = MakeSlot(line, std::min(len, width), kKeepMark);
            line = e + 1;
          }
        }
        line_ = seg_ = line;
        if (i + 64 > to) break;
      }
      // A block with a lone CR, a CR at its end, a 0x00 or a 0x1A, or met
      // while passing over the rest of a line or after a 0x00: byte by byte
      // of those that stop.
      make_room();
      const StopBits m = FindStops(text + i);
      for (std::uint64_t stops = m.lf | m.cr | m.other; stops != 0 && !ended_; stops &= stops - 1)
        out = Stop(text, i + static_cast<std::size_t>(__builtin_ctzll(stops)), out);
      i += 64;
    }
    make_room();  // fewer than 64 bytes are left
    for (; !ended_ && i < to; ++i) {
      const char c = text[i];
      if (c == '\n' || c == '\r' || c == 0x1A || c == 0) out = Stop(text, i, out);
    }
    Added(static_cast<std::size_t>(out - t_.Slots()));
  }

  // The data ends at byte `end` of the text.
  void Finish(std::size_t end) {
    if (skipping_ || ended_) return;
    const std::size_t len = Gather(t_.TextData(), std::min(end - seg_, width_ - stored_));
    if (len == 0) return;
    t_.ReserveSlots(t_.count_ + 1);
    t_.Slots()[t_.count_] = MakeSlot(line_, len, kKeepMark);
    Added(t_.count_ + 1);
  }

 private:
  // The table holds count records now; a table that gained one has changed.
  void Added(std::size_t count) {
    if (count != t_.count_) t_.changed_ = true;
    t_.count_ = count;
  }
  // Adds n bytes from seg_ to the line's stored bytes (moving them down when
  // a 0x00 was dropped before them); the number of bytes stored.
  std::size_t Gather(char* text, std::size_t n) {
    if (seg_ != line_ + stored_ && n > 0) std::memmove(text + line_ + stored_, text + seg_, n);
    stored_ += n;
    return stored_;
  }
  void NewLine(std::size_t at) {
    line_ = seg_ = at;
    stored_ = 0;
  }

  // The byte at e is LF, CR, 0x1A or 0x00, and the bytes from the last one
  // looked at to e are none of these.
  LineSlot* Stop(char* text, std::size_t e, LineSlot* out) {
    const char c = text[e];
    if (!skipping_) {
      const std::size_t room = width_ - stored_;
      if (e - seg_ >= room) {
        // The record filled up before this byte: the rest of the line, this
        // byte included, is passed over.
        *out++ = MakeSlot(line_, Gather(text, room), kKeepMark);
        skipping_ = true;
      } else {
        const std::size_t len = Gather(text, e - seg_);
        switch (c) {
          case '\n':
            *out++ = MakeSlot(line_, len, kKeepMark);
            NewLine(e + 1);
            break;
          case '\r':
            *out++ = MakeSlot(line_, len, kKeepMark);
            skipping_ = true;
            break;
          case 0x1A:
            if (len > 0) *out++ = MakeSlot(line_, len, kKeepMark);
            ended_ = true;
            break;
          default:  // 0x00 is dropped
            seg_ = e + 1;
            break;
        }
        return out;
      }
    }
    if (c == '\n') {
      skipping_ = false;
      NewLine(e + 1);
    } else if (c == 0x1A) {
      ended_ = true;
    }
    return out;
  }

  Table& t_;
  const std::size_t width_;
  std::size_t line_;         // where the line's stored bytes begin in the text
  std::size_t seg_;          // where the line's bytes not yet gathered begin
  std::size_t stored_ = 0;   // bytes gathered at line_
  bool skipping_ = false;    // passing over the rest of a line
  bool ended_ = false;       // 0x1A was met
};

int Table::ImportLines(HostFile& file, std::uint64_t map_from) {
  MakeLines();
  // The size is only a hint: a file may grow or shrink while it is read.
  const std::int64_t size = file.Size();
  const std::size_t expected = size > 0 ? static_cast<std::size_t>(size) + 1 : kImportBlock;
  const bool map = count_ == 0 && size > 0 && static_cast<std::uint64_t>(size) >= map_from &&
                   static_cast<std::uint64_t>(size) < kMaxTextSize;
  if (count_ == 0) {
    // An emptied table kept its memory; what this file will not need goes
    // back (room stays for a line in every 8 bytes).
    text_size_ = 0;
    text_.ShrinkTo(map ? kImportBlock : expected);
    slots_.ShrinkTo(expected);
  } else if (mapped_) {
    OwnText(text_size_ + expected);  // records whose file shrank keep the zeros they read
  }
  const std::size_t first = count_;
  const std::size_t text_before = text_size_;
  auto fail = [&](int err) {
    count_ = first;
    text_size_ = text_before;
    if (first == 0) mapped_.reset();
    return DosCode(err);
  };
  if (map) mapped_ = file.MapPrivate(static_cast<std::size_t>(size));
  LineSplitter split(*this, text_size_);
  if (mapped_) {
    const std::size_t n = mapped_->size();
    for (std::size_t at = 0; at < n && !split.ended(); at += kImportBlock) {
      ThrowIfInterrupted();
      split.Feed(at, std::min(n, at + kImportBlock));
    }
    text_size_ = n;
  } else {
    ReserveText(text_size_ + expected);
  }
  while (!split.ended()) {
    ThrowIfInterrupted();
    if (mapped_) {
      // The file grew after it was mapped: the rest goes behind the mapped
      // bytes, in the table's own memory.
      char more[4096];
      const std::int64_t got = file.Read(more, sizeof more);
      if (got < 0) return fail(static_cast<int>(-got));
      if (got == 0) {
        split.Finish(text_size_);
        break;
      }
      if (!OwnText(text_size_ + static_cast<std::size_t>(got) + kImportBlock)) return fail(EIO);
      std::memcpy(text_.data() + text_size_, more, static_cast<std::size_t>(got));
      split.Feed(text_size_, text_size_ + static_cast<std::size_t>(got));
      text_size_ += static_cast<std::size_t>(got);
      continue;
    }
    if (text_.capacity() == text_size_) ReserveText(text_size_ + kImportBlock);
    const std::size_t want = std::min(kImportBlock, text_.capacity() - text_size_);
    const std::int64_t got = file.Read(text_.data() + text_size_, want);
    if (got < 0) return fail(static_cast<int>(-got));  // a file that could not be read whole adds nothing
    if (got == 0) {
      split.Finish(text_size_);
      break;
    }
    split.Feed(text_size_, text_size_ + static_cast<std::size_t>(got));
    text_size_ += static_cast<std::size_t>(got);
  }
  // A file that shrank under its mapping was not read whole either.
  if (mapped_ && mapped_->damaged()) return fail(EIO);
  return 0;
}

WorkTables::WorkTables(Dos& dos, ErrorAlert& alert) : dos_(dos), alert_(alert) {}

WorkTables::~WorkTables() { CloseAll(); }

Table* WorkTables::Selected() const { return selected_ < areas_.size() ? areas_[selected_].get() : nullptr; }

void WorkTables::CreateTable(std::string_view base, const std::vector<FieldDef>& fields) {
  ForgetClosed();  // new tables: the work of before is done
  const std::string name = std::string(base) + ".DBF";
  assert(!fields.empty() && HeaderLength(fields.size()) <= 0xFFFF && RecordLength(fields) <= 0xFFFF);
  std::string bytes = EncodeTableHeader(fields, 0, Today());
  bytes += kTableEofByte;
  CreateWorkFile(name, bytes, kCreateErrorCode);  // left closed
}

std::unique_ptr<HostFile> WorkTables::CreateWorkFile(const std::string& name, std::string_view bytes, int code) {
  for (;;) {
    std::string host;
    std::unique_ptr<HostFile> file;
    int err = dos_.Resolve(name, true, &host);
    // The lock comes before anything is cut, so a file another run holds is never touched.
    if (err == 0) err = DosCode(dos_.fs().Open(host, OpenMode::kCreateLocked, &file));
    if (err == 0) {
      if (std::find(created_.begin(), created_.end(), host) == created_.end()) created_.push_back(host);
      err = WritePieces(*file, {bytes});
      if (err == 0) return file;
      file->Truncate(0);
    }
    AskAlert(alert_, code, kCreateError, name, err, false);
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
        table = std::make_unique<Table>(UPPER(LastComponent(base)), name, host, std::move(file), std::move(layout));
        if (!TakeClosed(*table, count)) err = table->Load(count);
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

  const bool was_at_end = t->Eof();
  for (;;) {
    std::unique_ptr<HostFile> file;
    int err = dos_.OpenRead(file_name, &file);
    if (err == 0) {
      err = t->ImportLines(*file, map_from_);
      if (err == 0 && was_at_end) t->GoEnd();
      if (err == 0) return;
      t->GoEnd();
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

std::string_view WorkTables::ReadFieldTrimmed(std::size_t i) const {
  const Table* t = Selected();
  if (t == nullptr || i >= t->fields().size()) return {};
  return t->FieldTrimmed(i);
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
  const std::size_t key_width = t->FieldWidth(key_field);
  // Keys compare as the full values, blanks included, by their unsigned
  // bytes (memcmp); equal keys keep record-number order. Two values are equal
  // exactly when they are equal without their trailing blanks.
  std::vector<std::string_view> keys(t->count());
  for (std::size_t n = 1; n <= t->count(); ++n) keys[n - 1] = t->Trimmed(n, key_field);
  auto less = [&](std::uint32_t a, std::uint32_t b) {
    const int c = ComparePadded(keys[a - 1], keys[b - 1]);
    return c < 0 || (c == 0 && a < b);
  };

  std::vector<std::uint32_t> order;
  if (unique) {
    // Each distinct key once, by its lowest record number.
    std::unordered_map<std::string_view, std::uint32_t> first;
    for (std::uint32_t n = 1; n <= t->count(); ++n) first.try_emplace(keys[n - 1], n);
    order.reserve(first.size());
    for (const auto& [key, n] : first) order.push_back(n);
  } else {
    order.resize(t->count());
    for (std::uint32_t n = 1; n <= t->count(); ++n) order[n - 1] = n;
  }
  std::sort(order.begin(), order.end(), less);
  keys = {};

  // The index being replaced lets go of its file first.
  t->ReleaseOrder();
  const std::string name = std::string(base) + ".NTX";
  std::unique_ptr<HostFile> file =
      CreateWorkFile(name, EncodeIndexFile(key_field, key_width, unique, order), kIndexCreateErrorCode);
  t->SetOrder(std::move(order), std::move(file));
  t->GoTop();
}

void WorkTables::ReleaseIndex() {
  if (Table* t = Selected()) t->ReleaseOrder();
}

void WorkTables::SetFilter(Condition cond) {
  if (Table* t = Selected()) t->SetFilter(std::move(cond));
}

void WorkTables::CloseAll() {
  for (std::unique_ptr<Table>& t : areas_) {
    if (t && t->Flush() == 0 && t->dense()) KeepClosed(std::move(t));
    t.reset();
  }
  areas_.clear();
  selected_ = 0;
}

void WorkTables::ForgetClosed() { closed_.clear(); }

// The file is exactly the records in memory now: what the file is like is
// noted while the lock still keeps other runs out.
void WorkTables::KeepClosed(std::unique_ptr<Table> t) {
  HostStat st;
  if (dos_.fs().Stat(t->host(), &st) != 0 || !st.is_regular) return;
  t->CloseFile();
  t->ShrinkToFit();
  closed_.erase(std::remove_if(closed_.begin(), closed_.end(), [&](const Closed& c) { return c.host == t->host(); }),
                closed_.end());
  closed_.push_back(Closed{t->host(), st, std::move(t)});
}

bool WorkTables::TakeClosed(Table& table, std::size_t count) {
  auto it = std::find_if(closed_.begin(), closed_.end(), [&](const Closed& c) { return c.host == table.host(); });
  if (it == closed_.end()) return false;
  Closed closed = std::move(*it);
  closed_.erase(it);
  // Anything that wrote the file since (or put another file in its place)
  // changed its size, its change stamp or its inode.
  HostStat st;
  if (dos_.fs().Stat(table.host(), &st) != 0 || st.size != closed.stat.size ||
      st.change_stamp != closed.stat.change_stamp || st.device != closed.stat.device ||
      st.inode != closed.stat.inode || closed.table->count() != count)
    return false;
  return table.TakeRecords(*closed.table);
}

void WorkTables::Flush() {
  if (Table* t = Selected()) t->Flush();
}

std::vector<WorkTables::Group> WorkTables::GroupBy(std::size_t field) const {
  std::vector<Group> out;
  const Table* t = Selected();
  if (t == nullptr || field >= t->fields().size()) return out;

  struct Pending {
    std::string_view value;  // the value of the group's first record, without its trailing blanks
    std::vector<std::size_t> records;
  };
  std::vector<Pending> groups;
  std::unordered_map<std::string_view, std::size_t> index;  // trimmed value -> group
  for (std::size_t n = 1; n <= t->count(); ++n) {
    const std::string_view value = t->Trimmed(n, field);
    auto [it, added] = index.try_emplace(TrimView(value), groups.size());
    if (added) groups.push_back(Pending{value, {}});
    groups[it->second].records.push_back(n);
  }
  // Groups in the order of their full values.
  std::vector<std::size_t> sorted(groups.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  std::sort(sorted.begin(), sorted.end(),
            [&](std::size_t a, std::size_t b) { return ComparePadded(groups[a].value, groups[b].value) < 0; });
  out.reserve(groups.size());
  for (std::size_t g : sorted) out.push_back(Group{std::string(TrimView(groups[g].value)), std::move(groups[g].records)});
  return out;
}

void WorkTables::Goto(std::size_t n) {
  if (Table* t = Selected()) t->Goto(n);
}

}  // namespace folio
