// The host file system behind the DOS file services: a small seam with a POSIX
// implementation and an in-memory one for tests, fuzzing and fault injection.
// Paths are host paths ("/home/ann/proj/X.PRG"); errors are errno values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace folio {

// The first bytes of a file mapped into the process, privately: bytes changed
// in memory never reach the file, and the bytes of the file stay where they
// are (in the page cache) instead of being copied. Should the file shrink while
// it is mapped, the pages it lost read as zeros from then on, and damaged()
// says so; the process never dies of it.
class MappedFile {
 public:
  virtual ~MappedFile() = default;
  virtual char* data() = 0;
  virtual std::size_t size() const = 0;
  virtual bool damaged() const = 0;
};

// An open host file.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to n bytes at the current position; bytes read, or -errno.
  virtual std::int64_t Read(void* buf, std::size_t n) = 0;
  // Writes n bytes at offset; 0 when all were written, else errno (ENOSPC for short).
  virtual int PWrite(const void* buf, std::size_t n, std::uint64_t offset) = 0;
  // Cuts or extends the file to size; 0 or errno.
  virtual int Truncate(std::uint64_t size) = 0;
  // Current size in bytes, or -errno.
  virtual std::int64_t Size() = 0;
  // Flushes to the device; 0 or errno.
  virtual int Sync() = 0;
  // Maps the first n bytes (n > 0, at most the file's size) and leaves the
  // position behind them; nullptr where the file cannot be mapped, the
  // position unchanged.
  virtual std::unique_ptr<MappedFile> MapPrivate(std::size_t n) {
    (void)n;
    return nullptr;
  }
};

struct HostStat {
  bool exists = false;
  bool is_dir = false;
  bool is_regular = false;
  bool writable = false;  // the caller may write it (access W_OK)
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  // Differs whenever the entry changed; for a directory, whenever a name was
  // added, removed or renamed in it.
  std::int64_t change_stamp = 0;
  // The file itself: two names give the same pair exactly when they lead to
  // the same file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

enum class OpenMode {
  kRead,             // read only, shared
  kReadWriteLocked,  // read and write, an exclusive advisory lock taken without waiting
  kCreateLocked,     // create when missing (never truncates), exclusive lock, read and write
};

class HostFs {
 public:
  virtual ~HostFs() = default;
  // Follows symbolic links. 0 (with exists false when missing) or errno other than ENOENT/ENOTDIR.
  virtual int Stat(const std::string& path, HostStat* st) = 0;
  // Names in the directory, without "." and "..", in byte order.
  virtual int ListDir(const std::string& path, std::vector<std::string>* names) = 0;
  virtual int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) = 0;
  // Creates a new, empty file with a unique name in dir (mode 0666 less umask).
  virtual int CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                         std::unique_ptr<HostFile>* file) = 0;
  // `from` takes the place of `to`, replacing a file there in one step.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int MkDir(const std::string& path) = 0;
  virtual int ChDir(const std::string& path) = 0;
  // The process's current directory, absolute, without trailing "/" except for "/".
  virtual std::string GetCwd() = 0;
  // Resolves symbolic links of an existing path; "" when it cannot.
  virtual std::string RealPath(const std::string& path) = 0;
};

// The real file system of the process.
HostFs& RealHostFs();

}  // namespace folio
