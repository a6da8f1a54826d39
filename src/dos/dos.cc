/*
 * Translates DOS-style file names into host paths and runs directory, existence, erase and open
 * requests against a HostFs, answering with DOS error codes. Dos fixes its drive table at
 * construction and keeps each root in a symlink-resolved form as well. It works out the current
 * drive from the host current directory on every call, so a host chdir is seen at once.
 * ResolvePath walks a path one component at a time, trying the exact name before a case-folded
 * lookup. That lookup lists a folder once and reuses the listing until the folder's change stamp
 * moves, and NoteCreated patches a held listing in place.
 */
#include "dos/dos.h"

#include <cerrno>
#include <cstdlib>

#include "core/text.h"

namespace folio {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The drive index of a leading "X:", or -1.
int DrivePrefix(std::string_view p) {
  // Drive letters of either case count; "1:" or a one-character text gives -1, so the text is
  // taken as a plain name.
  if (p.size() < 2 || p[1] != ':') return -1;
  const char c = p[0];
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

// Length of the directory part of a DOS path: up to and including its last
// separator, else its drive prefix "X:", else 0.
std::size_t DirectoryPartLength(std::string_view p) {
  // Scans from the end, so "D:\OUT\*.TMP" gives 7 ("D:\OUT\"), while "D:*.BAK" has no separator
  // and falls through to 2.
  for (std::size_t i = p.size(); i > 0; --i) {
    if (IsSeparator(p[i - 1])) return i;
  }
  return DrivePrefix(p) >= 0 ? 2 : 0;
}

// Empty pieces are dropped, so "/home//ann/" gives {"home", "ann"} and "/" gives no parts at all.
std::vector<std::string> SplitHost(std::string_view p) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < p.size()) {
    const std::size_t j = p.find('/', i);
    const std::size_t end = j == std::string_view::npos ? p.size() : j;
    if (end > i) parts.emplace_back(p.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

std::string JoinHost(const std::vector<std::string>& parts) {
  // No parts means the host root; otherwise each part gets a leading "/" and there is never a
  // trailing one.
  if (parts.empty()) return "/";
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out;
}

std::string ChildPath(const std::string& dir, std::string_view name) {
  std::string out = dir;
  // Avoids "//x" when dir is the root "/".
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// An absolute host directory without ".", "..", doubled or trailing "/";
// a relative one counts from cwd.
std::string NormalizeHostDir(std::string_view dir, const std::string& cwd) {
  // Example with cwd "/w": "a/../b/./c" becomes "/w/a/../b/./c", then "/w/b/c". A ".." at the root
  // is dropped rather than failing.
  std::string abs = !dir.empty() && dir[0] == '/' ? std::string(dir) : cwd + "/" + std::string(dir);
  std::vector<std::string> parts;
  for (std::string& part : SplitHost(abs)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return JoinHost(parts);
}

// Whether path lies in root (component-wise); rest receives the part below it.
bool Within(const std::string& path, const std::string& root, std::string* rest) {
  // An empty root is an unmapped drive and contains nothing.
  if (root.empty() || path.empty()) return false;
  // The host root holds every path, and "/" itself leaves rest "".
  if (root == "/") {
    *rest = path.substr(1);
    return true;
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest->clear();
    return true;
  }
  // The next character must start a new component, so root "/home/an" does not take
  // "/home/ann/proj".
  if (path[root.size()] != '/') return false;
  *rest = path.substr(root.size() + 1);
  return true;
}

// "*" and "?" against name, letters case-insensitive; linear with one
// backtracking point, as for any glob of this kind.
bool GlobMatch(std::string_view p, std::string_view n) {
  // star keeps the last "*" seen, and star_n the name position it was tried against; on a mismatch
  // the star swallows one more character and matching resumes after it. Example "*.PRG" against
  // "x.prg": "." fails on "x", the star takes "x", then ".prg" matches to the end.
  std::size_t pi = 0, ni = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      star_n = ni;
    } else if (pi < p.size() && (p[pi] == '?' || AsciiLower(p[pi]) == AsciiLower(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++star_n;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // After the name is used up, trailing stars match the empty rest, so "A*" matches "a"; any other
  // leftover mask fails.
  return pi == p.size();
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

}  // namespace

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpen;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case ENOMEM: return kDosNoMemory;
    case ENXIO:
    case ENODEV: return kDosInvalidDrive;
    case EXDEV: return kDosNotSameDevice;
    case EIO: return kDosWriteFault;
    // Where EAGAIN equals EWOULDBLOCK, a second label would be a duplicate case and would not
    // compile.
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EBUSY:
    case ETXTBSY: return kDosSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDosDiskFull;
    case EINVAL: return kDosInvalidParameter;
    default: return kDosGeneralFailure;
  }
}

DriveMap DrivesFromEnvironment() {
  return DrivesFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

DriveMap DrivesFromEnvironment(const std::function<const char*(const char*)>& getenv_fn) {
  DriveMap drives;
  // C: defaults to the host root; a non-empty FOLIO_DRIVE_C overwrites it in the loop.
  drives['C' - 'A'] = "/";
  std::string cwd;
  for (int i = 0; i < 26; ++i) {
    // Only upper-case letters are looked up, so a variable named with a lower-case letter is never
    // read.
    const std::string var = std::string("FOLIO_DRIVE_") + static_cast<char>('A' + i);
    const char* value = getenv_fn(var.c_str());
    if (value == nullptr || *value == '\0') continue;
    // The host current directory is fetched at most once, and only when some value is relative; if
    // it comes back empty, "/" stands in.
    if (value[0] != '/' && cwd.empty()) cwd = RealHostFs().GetCwd();
    drives[i] = NormalizeHostDir(value, cwd.empty() ? "/" : cwd);
  }
  return drives;
}

bool MaskMatches(std::string_view mask, std::string_view name) {
  if (GlobMatch(mask, name)) return true;
  return mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos &&
         GlobMatch(mask.substr(0, mask.size() - 2), name);
}

Dos::Dos(HostFs& fs, DriveMap drives) : fs_(fs), drives_(std::move(drives)) {
  // Uses the same normalization as environment values, so a relative or untidy entry becomes an
  // absolute, tidy path before any comparison.
  const std::string cwd = fs_.GetCwd();
  for (int i = 0; i < 26; ++i) {
    if (drives_[i].empty()) continue;
    drives_[i] = NormalizeHostDir(drives_[i], cwd.empty() ? "/" : cwd);
    // The resolved form lets a cwd the host reports through real directories still be found inside
    // a drive named through a link.
    real_drives_[i] = fs_.RealPath(drives_[i]);
  }
  // Without a current directory there is nothing to keep reachable.
  if (cwd.empty()) return;
  std::string rest;
  for (int i = 0; i < 26; ++i) {
    if (Within(cwd, drives_[i], &rest) || Within(cwd, real_drives_[i], &rest)) return;
  }
  // Letters are tried C..Z, then A and B; with all 26 mapped nothing changes. Example: with
  // C="/srv/dos" and D="/data", no drive holds cwd "/home/ann/proj", so E becomes "/".
  for (int k = 0; k < 26; ++k) {
    const int i = (k + 2) % 26;
    if (drives_[i].empty()) {
      drives_[i] = "/";
      real_drives_[i] = "/";
      return;
    }
  }
}

int Dos::CurrentDrive(const std::string& cwd, std::string* rest) const {
  rest->clear();
  int best = -1;
  std::size_t best_len = 0;
  std::string r;
  for (int i = 0; i < 26; ++i) {
    // Both the drive's own root and its resolved root are tried. The longest root wins, and on
    // equal length the lower letter stays because the test is a strict ">".
    for (const std::string* root : {&drives_[i], &real_drives_[i]}) {
      if (Within(cwd, *root, &r) && (best < 0 || root->size() > best_len)) {
        best = i;
        best_len = root->size();
        *rest = r;
      }
    }
  }
  if (best >= 0) return best;
  // The current directory cannot be named (it was removed, say): report the
  // first mapped drive from C on, at its root.
  for (int k = 0; k < 26; ++k) {
    const int i = (k + 2) % 26;
    if (!drives_[i].empty()) return i;
  }
  // Reached only when no letter is mapped at all.
  return 2;
}

namespace {

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = AsciiLower(c);
  return folded;
}

}  // namespace

int Dos::FindIgnoringCase(const std::string& dir, std::string_view name, std::string* found) const {
  found->clear();
  HostStat dst;
  if (const int err = fs_.Stat(dir, &dst)) return err;
  if (!dst.exists) return ENOENT;
  if (!dst.is_dir) return ENOTDIR;
  auto it = listings_.find(dir);
  // A held listing is reused only while the folder's change stamp equals the one it was taken at;
  // any change forces a fresh listing.
  if (it == listings_.end() || it->second.stamp != dst.change_stamp) {
    std::vector<std::string> listed;
    if (const int err = fs_.ListDir(dir, &listed)) {
      // The stale entry is dropped so a later call lists the folder again instead of trusting it.
      listings_.erase(dir);
      return err;
    }
    Listing listing;
    listing.stamp = dst.change_stamp;
    // The listing is in byte order: the first name of each folded form wins.
    for (std::string& n : listed) listing.by_folded.try_emplace(FoldCase(n), std::move(n));
    it = listings_.insert_or_assign(dir, std::move(listing)).first;
  }
  const auto hit = it->second.by_folded.find(FoldCase(name));
  if (hit != it->second.by_folded.end()) *found = hit->second;
  // No match is still success: found stays empty, and the caller decides whether that is an error.
  return 0;
}

void Dos::NoteCreated(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  // A path without "/" has no parent folder whose listing could be patched.
  if (slash == std::string::npos) return;
  const std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
  const auto it = listings_.find(dir);
  // Only a listing already held is patched; a folder not yet listed is read fresh when first
  // needed.
  if (it == listings_.end()) return;
  HostStat dst;
  // If the folder cannot be stat-ed, its held listing is discarded.
  if (fs_.Stat(dir, &dst) != 0 || !dst.exists) {
    listings_.erase(it);
    return;
  }
  const std::string name = host_path.substr(slash + 1);
  auto [entry, added] = it->second.by_folded.try_emplace(FoldCase(name), name);
  // Keeps the byte-order rule: a new "FOO.PRG" replaces a held "foo.prg", because upper-case
  // letters sort first.
  if (!added && name < entry->second) entry->second = name;
  // Taking the new stamp marks the listing current, so the next lookup does not list the folder
  // again.
  it->second.stamp = dst.change_stamp;
}

int Dos::Resolve(std::string_view dos_path, bool for_create, std::string* host) const {
  HostStat st;
  return ResolvePath(dos_path, for_create, host, &st);
}

int Dos::ResolvePath(std::string_view p, bool for_create, std::string* host, HostStat* st) const {
  host->clear();
  *st = HostStat{};
  // A name with an embedded NUL is refused as a missing path.
  if (p.find('\0') != std::string_view::npos) return kDosPathNotFound;

  const int drive = DrivePrefix(p);
  if (drive >= 0) {
    // An unmapped letter such as "Q:" gives 3.
    if (drives_[drive].empty()) return kDosPathNotFound;
    p.remove_prefix(2);
  }
  const std::string cwd = fs_.GetCwd();
  std::string rest;
  const int current = CurrentDrive(cwd, &rest);

  // Where the walk starts, and how far ".." may climb: not above the drive's
  // directory when the path starts there, up to the host root otherwise.
  std::vector<std::string> parts;
  std::size_t floor = 0;
  // Example: "D:A.TXT" while C is current starts at D's directory "/data", with floor 1. "..\SRC"
  // starts at cwd with floor 0, so it may climb out of the drive up to the host root.
  const bool from_root = !p.empty() && IsSeparator(p[0]);
  if (from_root || (drive >= 0 && drive != current)) {
    parts = SplitHost(drives_[drive >= 0 ? drive : current]);
    floor = parts.size();
  } else {
    // A relative path needs a current directory to count from.
    if (cwd.empty()) return kDosPathNotFound;
    parts = SplitHost(cwd);
  }

  std::vector<std::string_view> names;
  std::size_t i = 0;
  // "<=" also reads the piece after the last separator, even when it is empty. Empty and "."
  // pieces are skipped, so "..\\SRC\.\X" and "SUB\" need no special case.
  while (i <= p.size()) {
    std::size_t j = i;
    while (j < p.size() && !IsSeparator(p[j])) ++j;
    const std::string_view name = p.substr(i, j - i);
    if (!name.empty() && name != ".") names.push_back(name);
    i = j + 1;
  }

  bool have_stat = false;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string_view name = names[k];
    const bool last = k + 1 == names.size();
    // Reset on every step so that a path ending in ".." is stat-ed after the loop.
    have_stat = false;
    if (name == "..") {
      if (parts.size() > floor) parts.pop_back();
      continue;
    }
    const std::string dir = JoinHost(parts);
    std::string found(name);
    HostStat s;
    // The exact name is tried first; a stat error, such as one from an unreadable parent, ends the
    // walk with its mapped code.
    if (const int err = fs_.Stat(ChildPath(dir, name), &s)) return DosErrorFromErrno(err);
    if (!s.exists) {
      std::string candidate;
      const int err = FindIgnoringCase(dir, name, &candidate);
      const bool matched = !candidate.empty();
      // The parent itself vanished or is not a folder.
      if (err == ENOENT || err == ENOTDIR) return kDosPathNotFound;
      // A failed listing is tolerated only for the last component of a path being created; that
      // component then keeps the name as given.
      if (err != 0 && !(last && for_create)) return DosErrorFromErrno(err);
      if (matched) {
        found = candidate;
        // The folded match is stat-ed again to learn its type and size.
        if (const int serr = fs_.Stat(ChildPath(dir, found), &s)) return DosErrorFromErrno(serr);
      }
      if (!s.exists) {
        // A missing name in the middle of the path gives 3; at the end it gives 2, unless
        // creating, when the walk goes on with exists false.
        if (!last) return kDosPathNotFound;
        if (!for_create) return kDosFileNotFound;
      }
    }
    // Only a folder can be walked into, so "README.TXT\X" gives 3.
    if (!last && !s.is_dir) return kDosPathNotFound;
    parts.push_back(std::move(found));
    if (last) {
      *st = s;
      have_stat = true;
    }
  }
  *host = JoinHost(parts);
  // Nothing was stat-ed when names was empty or ended in "..", as for "" or "C:", which both
  // resolve to cwd.
  if (!have_stat) {
    if (const int err = fs_.Stat(*host, st)) return DosErrorFromErrno(err);
    if (!st->exists) return kDosPathNotFound;
  }
  return kDosOk;
}

int Dos::RV_CHDIR(const std::optional<std::string_view>& path) {
  if (!path) return kDosNoTextArgument;
  // An empty text is refused here, although ResolvePath would take it as the current directory.
  if (path->empty()) return kDosPathNotFound;
  std::string host;
  HostStat st;
  const int code = ResolvePath(*path, false, &host, &st);
  // A chdir target must be a folder, so a missing last name is reported as a missing path.
  if (code == kDosFileNotFound) return kDosPathNotFound;
  if (code != kDosOk) return code;
  if (!st.is_dir) return kDosPathNotFound;
  const int err = fs_.ChDir(host);
  // Through DosErrorFromErrno, ENOENT would give 2; a chdir reports 3 instead.
  if (err == ENOENT || err == ENOTDIR) return kDosPathNotFound;
  return DosErrorFromErrno(err);
}

int Dos::RV_MKDIR(const std::optional<std::string_view>& path) {
  if (!path) return kDosNoTextArgument;
  if (path->empty()) return kDosPathNotFound;
  std::string host;
  HostStat st;
  if (const int code = ResolvePath(*path, true, &host, &st)) return code;
  // Any existing entry, file or folder, blocks creation.
  if (st.exists) return kDosAccessDenied;
  const int err = fs_.MkDir(host);
  if (err == ENOENT || err == ENOTDIR) return kDosPathNotFound;
  return DosErrorFromErrno(err);
}

std::string Dos::RV_CURDRIV() const {
  std::string rest;
  return std::string(1, static_cast<char>('A' + CurrentDrive(fs_.GetCwd(), &rest)));
}

std::string Dos::CurDir() const {
  std::string rest;
  CurrentDrive(fs_.GetCwd(), &rest);
  // Turns the host remainder into DOS form: "out/NEW" becomes "out\NEW".
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  return rest;
}

int Dos::RV_DELFILE(const std::optional<std::string_view>& mask) {
  // A given mask goes through ALLTRIM first, so " FOLIO.DBF " is matched as "FOLIO.DBF"; without a
  // mask every ordinary file is taken.
  const std::string m = mask ? ALLTRIM(*mask) : std::string("*.*");
  // A mask "D:*.BAK" has no separator; its drive stays in front of each
  // name, so that the files erased are the files listed.
  const std::string dir = m.substr(0, DirectoryPartLength(m));
  // Each Erase overwrites last_erase_code_, so only the last file's outcome is returned. With no
  // match, the code left by an earlier call is returned. Directory lists no folders or dot-names,
  // so those are never erased here.
  for (const DirEntry& entry : Directory(m)) Erase(dir + entry.name);
  return last_erase_code_;
}

bool Dos::FileExists(std::string_view name) const {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return false;
  // Only the name part is checked for wildcards: "..\SRC\*.PRG" goes through Directory, while a
  // plain name goes through ResolvePath.
  if (HasWildcard(name.substr(DirectoryPartLength(name)))) return !Directory(name).empty();
  std::string host;
  HostStat st;
  // A folder resolves but is not an ordinary file, so "SUB" gives false.
  return ResolvePath(name, false, &host, &st) == kDosOk && st.is_regular;
}

std::vector<DirEntry> Dos::Directory(std::string_view mask) const {
  std::vector<DirEntry> out;
  const std::size_t cut = DirectoryPartLength(mask);
  std::string_view pattern = mask.substr(cut);
  // "", "C:" and "..\PROJ\" all leave an empty pattern, and so list everything.
  if (pattern.empty()) pattern = "*.*";
  std::string dir;
  HostStat st;
  // The directory part resolves like any path: "" and "C:" give the current directory, and "D:"
  // gives D's directory when D is not current.
  if (ResolvePath(mask.substr(0, cut), false, &dir, &st) != kDosOk || !st.is_dir) return out;
  std::vector<std::string> names;
  if (fs_.ListDir(dir, &names) != 0) return out;
  for (const std::string& name : names) {
    if (name[0] == '.' || !MaskMatches(pattern, name)) continue;
    HostStat fst;
    // Each candidate is stat-ed, so folders such as "dir.txt" drop out.
    if (fs_.Stat(ChildPath(dir, name), &fst) != 0 || !fst.is_regular) continue;
    out.push_back(DirEntry{name, fst.size, fst.mtime});
  }
  return out;
}

void Dos::Erase(std::string_view name) {
  std::string host;
  HostStat st;
  int code = ResolvePath(name, false, &host, &st);
  if (code == kDosOk) {
    // A file without write permission is read-only: DOS refuses to delete
    // it, though the host would unlink it.
    if (st.is_dir || !st.writable) {
      code = kDosAccessDenied;
    } else {
      // Unlink's errno is mapped, and 0 becomes kDosOk.
      code = DosErrorFromErrno(fs_.Unlink(host));
    }
  }
  last_erase_code_ = code;
}

int Dos::OpenRead(std::string_view name, std::unique_ptr<HostFile>* file, std::string* host) {
  // Emptied first so the pointer is null on every failure path.
  file->reset();
  std::string resolved;
  HostStat st;
  const int code = ResolvePath(name, false, &resolved, &st);
  // host receives the resolved path whatever the code is.
  if (host != nullptr) *host = resolved;
  if (code != kDosOk) return code;
  return DosErrorFromErrno(fs_.Open(resolved, OpenMode::kRead, file));
}

}  // namespace folio
