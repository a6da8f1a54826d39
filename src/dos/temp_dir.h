// A temporary folder on the real file system for tests: made on construction,
// removed with everything in it (read-only entries included) on destruction,
// and the process's current directory put back as it was.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dos/host_fs.h"

namespace folio {

class TempDir {
 public:
  TempDir() : old_cwd_(RealHostFs().GetCwd()) {
    std::string tmpl = "/tmp/folio-XXXXXX";
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = RealHostFs().RealPath(tmpl);  // /tmp may be a link
  }
  ~TempDir() {
    if (!old_cwd_.empty()) (void)::chdir(old_cwd_.c_str());
    if (path_.empty()) return;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      if (!e.is_symlink(ec)) {
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's real host path, without links; "" when it could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string old_cwd_;
  std::string path_;
};

}  // namespace folio
