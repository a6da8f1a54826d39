// Host file systems for tests and fuzzing: MemoryHostFs keeps a whole tree in
// memory with the errno results of a POSIX system; FaultyHostFs wraps another
// HostFs and fails chosen operations; ForwardingHostFs and ForwardingFile are
// the ground for such wrappers.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/host_fs.h"

namespace folio {

// Passes every operation to the file it wraps; a wrapper overrides what it
// changes.
class ForwardingFile : public HostFile {
 public:
  explicit ForwardingFile(std::unique_ptr<HostFile> inner) : inner_(std::move(inner)) {}
  std::int64_t Read(void* buf, std::size_t n) override { return inner_->Read(buf, n); }
  int PWrite(const void* buf, std::size_t n, std::uint64_t offset) override { return inner_->PWrite(buf, n, offset); }
  int Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  std::int64_t Size() override { return inner_->Size(); }
  int Sync() override { return inner_->Sync(); }
  std::unique_ptr<MappedFile> MapPrivate(std::size_t n) override { return inner_->MapPrivate(n); }

 protected:
  HostFile& inner() { return *inner_; }

 private:
  std::unique_ptr<HostFile> inner_;
};

// Passes every operation to the file system it wraps; a wrapper overrides
// what it changes.
class ForwardingHostFs : public HostFs {
 public:
  explicit ForwardingHostFs(HostFs& inner) : inner_(inner) {}
  int Stat(const std::string& path, HostStat* st) override { return inner_.Stat(path, st); }
  int ListDir(const std::string& path, std::vector<std::string>* names) override { return inner_.ListDir(path, names); }
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    return inner_.Open(path, mode, file);
  }
  int CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                 std::unique_ptr<HostFile>* file) override {
    return inner_.CreateTemp(dir, stem, path, file);
  }
  int Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  int Unlink(const std::string& path) override { return inner_.Unlink(path); }
  int MkDir(const std::string& path) override { return inner_.MkDir(path); }
  int ChDir(const std::string& path) override { return inner_.ChDir(path); }
  std::string GetCwd() override { return inner_.GetCwd(); }
  std::string RealPath(const std::string& path) override { return inner_.RealPath(path); }

 protected:
  HostFs& inner_;
};

// An in-memory tree of directories, files and symbolic links with one current
// directory. Paths are absolute or relative to it; "/" separates. Errors are
// those a POSIX system gives for the same case: ENOENT, ENOTDIR, EEXIST,
// EISDIR, ENOTEMPTY, ELOOP, EACCES for read-only or unreadable entries, and
// EWOULDBLOCK for a lock held by another open handle.
class MemoryHostFs : public HostFs {
 public:
  struct Node;

  MemoryHostFs();
  ~MemoryHostFs() override;

  // Test setup. Each creates missing parent directories and replaces nothing
  // that exists but a file's content; false when the path cannot be made.
  bool AddDir(const std::string& path);
  bool AddFile(const std::string& path, std::string_view data);
  bool AddSymlink(const std::string& path, const std::string& target);
  // A read-only file cannot be opened for writing; a read-only directory
  // refuses new, renamed and removed entries.
  bool SetReadOnly(const std::string& path, bool read_only = true);
  // An unreadable file cannot be opened; an unreadable directory can be
  // neither listed nor passed through.
  bool SetUnreadable(const std::string& path, bool unreadable = true);
  // The content of a file (links followed), or nothing.
  std::optional<std::string> Contents(const std::string& path);
  // Every path in the tree below "/" (directories with a trailing "/", links
  // as "path -> target"), in byte order: a whole-tree picture for tests.
  std::vector<std::string> Tree();

  int Stat(const std::string& path, HostStat* st) override;
  int ListDir(const std::string& path, std::vector<std::string>* names) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override;
  int CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                 std::unique_ptr<HostFile>* file) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int MkDir(const std::string& path) override;
  int ChDir(const std::string& path) override;
  std::string GetCwd() override;
  std::string RealPath(const std::string& path) override;

 private:
  struct Walk;
  int Lookup(const std::string& path, bool follow_last, Walk* walk);
  Node* Make(const std::string& path, int kind);

  std::shared_ptr<Node> root_;
  std::string cwd_ = "/";
  unsigned temp_counter_ = 0;
};

// The kinds of host operation that FaultyHostFs counts and can fail.
enum class FsOp {
  kStat,
  kListDir,
  kOpen,     // Open for reading or for reading and writing
  kCreate,   // Open with kCreateLocked, CreateTemp
  kRead,     // HostFile::Read
  kWrite,    // HostFile::PWrite, HostFile::Truncate
  kRename,
  kUnlink,
  kMkDir,
  kChDir,
};
constexpr int kFsOpCount = 10;

// Passes every operation to inner, counting each kind, and fails the chosen
// ones with a chosen errno without passing them on. Files it hands out must
// not outlive it.
class FaultyHostFs : public ForwardingHostFs {
 public:
  explicit FaultyHostFs(HostFs& inner) : ForwardingHostFs(inner) {}

  // The nth operation of that kind (counted from 1 since construction) fails
  // with err; with from_then_on, every later one too (a full disk, say).
  void Fail(FsOp op, int nth, int err, bool from_then_on = false);
  // Forgets every planned failure.
  void ClearFaults();
  // Operations of that kind so far, failed ones included.
  int Count(FsOp op) const { return counts_[static_cast<int>(op)]; }

  int Stat(const std::string& path, HostStat* st) override;
  int ListDir(const std::string& path, std::vector<std::string>* names) override;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override;
  int CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                 std::unique_ptr<HostFile>* file) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int MkDir(const std::string& path) override;
  int ChDir(const std::string& path) override;

  // Counts one operation of that kind; the errno it must fail with, or 0.
  int Next(FsOp op);

 private:
  struct Fault {
    int nth = 0;
    int err = 0;
    bool from_then_on = false;
  };
  std::array<int, kFsOpCount> counts_{};
  std::array<std::vector<Fault>, kFsOpCount> faults_;
};

}  // namespace folio
