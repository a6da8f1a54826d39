#include "dos/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "dos/file_mapping.h"

namespace folio {
namespace {

int RetryEintr(int (*op)(int, int), int fd, int arg) {
  int r;
  do {
    r = op(fd, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

// A file without any write permission bit is read-only, for every user: the
// DOS read-only attribute holds for the superuser too.
bool HasWriteBit(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

class PosixFile : public HostFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }  // closing also drops the lock
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::int64_t Read(void* buf, std::size_t n) override {
    for (;;) {
      const ssize_t r = ::read(fd_, buf, n);
      if (r >= 0) return r;
      if (errno != EINTR) return -errno;
    }
  }

  int PWrite(const void* buf, std::size_t n, std::uint64_t offset) override {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
      const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (w == 0) return ENOSPC;
      p += w;
      n -= static_cast<std::size_t>(w);
      offset += static_cast<std::uint64_t>(w);
    }
    return 0;
  }

  int Truncate(std::uint64_t size) override {
    for (;;) {
      if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return 0;
      if (errno != EINTR) return errno;
    }
  }

  std::int64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -errno;
    return st.st_size;
  }

  int Sync() override { return ::fsync(fd_) == 0 ? 0 : errno; }

  std::unique_ptr<MappedFile> MapPrivate(std::size_t n) override {
    std::unique_ptr<MappedFile> map = MapFilePrivate(fd_, n);
    if (map && ::lseek(fd_, static_cast<off_t>(n), SEEK_SET) < 0) map.reset();
    return map;
  }

 private:
  int fd_;
};

class PosixHostFs : public HostFs {
 public:
  int Stat(const std::string& path, HostStat* st) override {
    *st = HostStat{};
    struct stat s;
    if (::stat(path.c_str(), &s) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return 0;
      return errno;
    }
    st->exists = true;
    st->is_dir = S_ISDIR(s.st_mode);
    st->is_regular = S_ISREG(s.st_mode);
    st->writable = HasWriteBit(s.st_mode) && ::access(path.c_str(), W_OK) == 0;
    st->size = static_cast<std::uint64_t>(s.st_size);
    st->mtime = s.st_mtime;
    // The status change time moves with every write, and no program can set
    // it back as it can the modification time.
    st->change_stamp = static_cast<std::int64_t>(s.st_ctim.tv_sec) * 1'000'000'000 + s.st_ctim.tv_nsec;
    st->device = static_cast<std::uint64_t>(s.st_dev);
    st->inode = static_cast<std::uint64_t>(s.st_ino);
    return 0;
  }

  int ListDir(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(path.c_str());
    if (d == nullptr) return errno;
    int err = 0;
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(d);
      if (e == nullptr) {
        err = errno;
        break;
      }
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      names->emplace_back(name);
    }
    ::closedir(d);
    if (err != 0) {
      names->clear();
      return err;
    }
    std::sort(names->begin(), names->end());
    return 0;
  }

  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    file->reset();
    // O_NONBLOCK keeps a FIFO or device of that name from stopping the run;
    // only ordinary files are handed out.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWriteLocked: flags |= O_RDWR; break;
      case OpenMode::kCreateLocked: flags |= O_RDWR | O_CREAT; break;
    }
    // A file this call created is writable whatever the umask left of its
    // mode; an existing one is checked for the read-only rule below.
    bool created = false;
    int fd;
    if (mode == OpenMode::kCreateLocked) {
      fd = ::open(path.c_str(), flags | O_EXCL, 0666);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST) {
        fd = ::open(path.c_str(), flags & ~O_CREAT);
        // Gone again, or a link to a missing file: create it after all.
        if (fd < 0 && errno == ENOENT) {
          fd = ::open(path.c_str(), flags, 0666);
          created = fd >= 0;
        }
      }
    } else {
      fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) return errno;
    auto owned = std::make_unique<PosixFile>(fd);
    struct stat s;
    if (::fstat(fd, &s) != 0) return errno;
    if (S_ISDIR(s.st_mode)) return EISDIR;
    if (!S_ISREG(s.st_mode)) return EACCES;
    if (mode != OpenMode::kRead) {
      if (!created && !HasWriteBit(s.st_mode)) return EACCES;
      if (RetryEintr(::flock, fd, LOCK_EX | LOCK_NB) != 0) return errno;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    *file = std::move(owned);
    return 0;
  }

  int CreateTemp(const std::string& dir, const std::string& stem, std::string* path,
                 std::unique_ptr<HostFile>* file) override {
    static std::atomic<unsigned> counter{0};
    file->reset();
    // A long stem is cut so that the name stays within the host's 255 bytes.
    const std::string prefix = (dir == "/" ? dir : dir + "/") + "." + stem.substr(0, 200) + "." +
                               std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = prefix + std::to_string(counter++) + ".tmp";
      const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd >= 0) {
        *path = candidate;
        *file = std::make_unique<PosixFile>(fd);
        return 0;
      }
      if (errno != EEXIST && errno != EINTR) return errno;
    }
    return EEXIST;
  }

  int Rename(const std::string& from, const std::string& to) override {
    // An existing file is replaced by exchanging the two names and removing
    // the old file under the other one. The name never goes missing, as with
    // rename, but ext4 does not write the new file out before the call
    // returns, as it does when rename replaces a file: a run rewriting 2,000
    // guide files spent a third of its time there.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
      if (::unlink(from.c_str()) == 0) return 0;
      // A directory stood at `to`: the names go back, and rename says why not.
      ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int Unlink(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int MkDir(const std::string& path) override { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

  int ChDir(const std::string& path) override { return ::chdir(path.c_str()) == 0 ? 0 : errno; }

  std::string GetCwd() override {
    std::string buf(PATH_MAX, '\0');
    for (;;) {
      if (::getcwd(buf.data(), buf.size()) != nullptr) {
        buf.resize(std::char_traits<char>::length(buf.c_str()));
        // getcwd of a removed directory reports "(unreachable)..." on some
        // systems; only an absolute path is a current directory.
        if (buf.empty() || buf[0] != '/') return "";
        return buf;
      }
      if (errno != ERANGE || buf.size() > (1u << 20)) return "";
      buf.resize(buf.size() * 2);
    }
  }

  std::string RealPath(const std::string& path) override {
    char* r = ::realpath(path.c_str(), nullptr);
    if (r == nullptr) return "";
    std::string out = r;
    std::free(r);
    return out;
  }
};

}  // namespace

HostFs& RealHostFs() {
  static PosixHostFs fs;
  return fs;
}

}  // namespace folio
