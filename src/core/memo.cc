#include "core/memo.h"

#include <memory>

namespace folio {
namespace {

constexpr char kEndOfFile = 26;

// The folder and the name of a host path.
void SplitHostPath(const std::string& path, std::string* dir, std::string* base) {
  const std::size_t slash = path.rfind('/');
  *dir = slash == 0 ? "/" : path.substr(0, slash);
  *base = path.substr(slash + 1);
}

}  // namespace

std::string MEMOREAD(Dos& dos, std::string_view name) {
  std::unique_ptr<HostFile> file;
  if (dos.OpenRead(name, &file) != kDosOk) return "";
  // One byte more than the limit tells whether the byte at the limit is the
  // file's last.
  std::string text(kMemoReadLimit + 1, '\0');
  std::size_t got = 0;
  bool at_end = false;
  while (got < text.size()) {
    const std::int64_t r = file->Read(text.data() + got, text.size() - got);
    if (r <= 0) {
      at_end = r == 0;
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  text.resize(got);
  if (got > kMemoReadLimit) {
    text.resize(kMemoReadLimit);
  } else if (at_end && !text.empty() && text.back() == kEndOfFile) {
    text.pop_back();
  }
  return text;
}

bool MEMOWRIT(Dos& dos, std::string_view name, std::string_view t, std::string* host) {
  if (host != nullptr) host->clear();
  std::string path;
  HostStat st;
  if (dos.ResolvePath(name, true, &path, &st) != kDosOk) return false;
  HostFs& fs = dos.fs();

  // The file written is the one the name leads to through symbolic links, so
  // that a link keeps pointing at the new text.
  std::string dir, base;
  std::string target = fs.RealPath(path);
  if (target.empty()) {  // a new file: only its folder can be resolved
    SplitHostPath(path, &dir, &base);
    const std::string real_dir = fs.RealPath(dir);
    if (!real_dir.empty()) dir = real_dir;
    target = (dir == "/" ? "" : dir) + "/" + base;
  }
  if (host != nullptr) *host = target;
  // An existing read-only file cannot be created anew; neither can a
  // directory or a device of that name.
  if (st.exists && (!st.is_regular || !st.writable)) return false;

  SplitHostPath(target, &dir, &base);
  std::string temp;
  std::unique_ptr<HostFile> file;
  if (fs.CreateTemp(dir, base, &temp, &file) != 0) return false;
  // The new file replaces the old one only when whole, its end-of-file byte
  // included: a file cut short at that byte is not renamed into place either.
  const bool whole = file->PWrite(t.data(), t.size(), 0) == 0 && file->PWrite(&kEndOfFile, 1, t.size()) == 0;
  file.reset();
  if (whole && fs.Rename(temp, target) == 0) {
    dos.NoteCreated(target);
    return true;
  }
  fs.Unlink(temp);
  return false;
}

}  // namespace folio
