// DOS file services on Linux: drive letters mapped to host directories, "\" and
// "/" as separators, case-insensitive resolution of existing names, DOS error
// codes. Every file the program touches goes through this layer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/host_fs.h"

namespace folio {

// DOS error codes used by the program.
enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpen = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNoMemory = 8,
  kDosInvalidDrive = 15,
  kDosNotSameDevice = 17,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosGeneralFailure = 31,
  kDosSharingViolation = 32,
  kDosDiskFull = 39,
  kDosInvalidParameter = 87,
  kDosNoTextArgument = 99,
};

// Maps an errno value to the nearest DOS error code.
int DosErrorFromErrno(int err);

// Host directory of each drive letter A..Z; "" for an unmapped letter.
using DriveMap = std::array<std::string, 26>;
// C: is "/" unless FOLIO_DRIVE_C says otherwise; FOLIO_DRIVE_<L> maps letter L.
// Relative values count from the process's current directory; an empty value
// is as if the variable were not set.
DriveMap DrivesFromEnvironment();
// The same with the variables looked up through getenv_fn (nullptr: not set).
DriveMap DrivesFromEnvironment(const std::function<const char*(const char*)>& getenv_fn);

// True when name matches the file mask: "*" any run of characters, "?" one
// character, letters case-insensitively; a mask ending in ".*" also matches
// names without a dot (so "*.*" matches every name).
bool MaskMatches(std::string_view mask, std::string_view name);

struct DirEntry {
  std::string name;  // without directory
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
};

class Dos {
 public:
  // When the process's current directory lies in no mapped drive, the first
  // unmapped letter from C on stands for the host root "/", so that the
  // current path can always be named and returned to.
  Dos(HostFs& fs, DriveMap drives);

  HostFs& fs() { return fs_; }
  const DriveMap& drives() const { return drives_; }

  // Resolves a DOS path to a host path. Every existing component is found by
  // its exact name, else case-insensitively (first in byte order). With
  // for_create the last component may be missing and keeps its name as given.
  // 0, or 2 (last component missing), 3 (a directory missing), 5, ...
  int Resolve(std::string_view dos_path, bool for_create, std::string* host) const;
  // Resolve, also giving what the host reports about the path found (exists
  // false for a new last component).
  int ResolvePath(std::string_view dos_path, bool for_create, std::string* host, HostStat* st) const;

  // Makes path the current directory: 0 or a DOS error code; 99 without a text.
  int RV_CHDIR(const std::optional<std::string_view>& path);
  // Creates the last directory of path: 0, 5 when it exists, 3 when the parent is missing; 99 without a text.
  int RV_MKDIR(const std::optional<std::string_view>& path);
  // The letter of the current drive, as a one-character text.
  std::string RV_CURDRIV() const;
  // The current directory of the current drive, without drive and leading "\"; "" at the root.
  std::string CurDir() const;
  // Deletes every ordinary file matching mask (default "*.*"); the last erase code.
  int RV_DELFILE(const std::optional<std::string_view>& mask = std::nullopt);

  // True when an ordinary file of that name exists (blanks around it ignored;
  // with wildcards, when one matches).
  bool FileExists(std::string_view name) const;
  // Ordinary files matching mask ("*" and "?" case-insensitive), in byte
  // order of their names; names beginning with "." are hidden and not listed.
  std::vector<DirEntry> Directory(std::string_view mask) const;
  // Deletes the file and sets the last erase code.
  void Erase(std::string_view name);
  int last_erase_code() const { return last_erase_code_; }

  // Opens an existing file for reading: 0 or a DOS error code.
  int OpenRead(std::string_view name, std::unique_ptr<HostFile>* file, std::string* host = nullptr);

  // Tells the resolver that this program just created the file at host_path,
  // so that a listing of its folder it holds stays current without a new one.
  void NoteCreated(const std::string& host_path);

 private:
  // The current drive (0 for A) for the host current directory cwd, and the
  // host path of cwd below that drive's directory ("" at its root).
  int CurrentDrive(const std::string& cwd, std::string* rest) const;
  // The first name in byte order in host directory dir that equals name
  // ignoring case; "" when there is none. 0 or errno of the listing.
  int FindIgnoringCase(const std::string& dir, std::string_view name, std::string* found) const;

  // Names of host directories already listed, by their names folded to lower
  // case, so that writing many new files into one folder lists it once.
  struct Listing {
    std::int64_t stamp = 0;
    std::unordered_map<std::string, std::string> by_folded;  // folded name -> first name in byte order
  };
  mutable std::unordered_map<std::string, Listing> listings_;

  HostFs& fs_;
  DriveMap drives_;
  DriveMap real_drives_;  // drives_ with symbolic links resolved, where they exist
  int last_erase_code_ = 0;
};

}  // namespace folio
