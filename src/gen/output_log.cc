#include "gen/output_log.h"

#include <algorithm>

#include "core/memo.h"
#include "core/text.h"

namespace folio {

namespace {

// The folder part of a DOS name (up to and including its last "\" or "/", or
// its drive) and the name behind it.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/");
  if (cut == std::string_view::npos) cut = name.size() >= 2 && name[1] == ':' ? 1 : std::string_view::npos;
  const std::size_t split = cut == std::string_view::npos ? 0 : cut + 1;
  return {name.substr(0, split), name.substr(split)};
}

OutputLog::Folder& FindFolder(Dos& dos, OutputLog& log, std::string_view part) {
  auto it = log.folders.find(part);
  if (it != log.folders.end()) return it->second;
  OutputLog::Folder& folder = log.folders[std::string(part)];
  std::string host;
  HostStat st;
  if (dos.ResolvePath(part, false, &host, &st) != kDosOk || !st.is_dir) return folder;
  std::string real = dos.fs().RealPath(host);
  folder.host = real.empty() ? host : real;
  std::vector<std::string> names;
  if (dos.fs().ListDir(host, &names) != 0) return folder;
  folder.found = true;
  for (std::string& n : names) folder.names.emplace(UPPER(n), std::move(n));  // keeps the first
  return folder;
}

// The host path that name stands for, with links resolved: the file it finds
// by its exact name, else by its capitals, else a new file in its folder.
// Looked up in the folder as listed once; "" when the folder is missing.
std::string TargetHostPath(Dos& dos, OutputLog& log, std::string_view name) {
  const auto [part, base] = SplitName(name);
  if (base.empty() || base == "." || base == "..") return OutputHostPath(dos, name);
  OutputLog::Folder& folder = FindFolder(dos, log, part);
  if (!folder.found) return OutputHostPath(dos, name);
  const std::string prefix = folder.host == "/" ? folder.host : folder.host + "/";
  std::string path = prefix + std::string(base);
  HostStat st;
  if (dos.fs().Stat(path, &st) != 0 || !st.exists) {
    auto match = folder.names.find(UPPER(base));
    if (match == folder.names.end()) return path;
    path = prefix + match->second;
  }
  std::string real = dos.fs().RealPath(path);
  return real.empty() ? path : real;
}

// After a write that made a new name in a listed folder.
void NoteName(OutputLog& log, std::string_view name) {
  const auto [part, base] = SplitName(name);
  auto it = log.folders.find(part);
  if (it != log.folders.end() && it->second.found) it->second.names.emplace(UPPER(base), std::string(base));
}

bool Write(Dos& dos, OutputLog& log, std::string_view name, std::string_view text, bool guide) {
  const std::string host = TargetHostPath(dos, log, name);
  // A source of this run is never replaced: with the output folder the
  // source's own folder, NAME.TXT may be both a source and a guide file.
  if (host.empty() || log.sources.count(host) != 0) {
    log.failed.emplace_back(name);
    return false;
  }
  if (!MEMOWRIT(dos, name, text)) {
    log.failed.emplace_back(name);
    return false;
  }
  NoteName(log, name);
  const bool again = !log.written.insert(host).second;
  if (guide && again &&
      std::find(log.written_twice.begin(), log.written_twice.end(), name) == log.written_twice.end())
    log.written_twice.emplace_back(name);
  return true;
}

}  // namespace

std::string OutputHostPath(Dos& dos, std::string_view name) {
  std::string host;
  HostStat st;
  if (dos.ResolvePath(name, true, &host, &st) != kDosOk || host.empty()) return std::string();
  if (st.exists) {
    std::string real = dos.fs().RealPath(host);
    return real.empty() ? host : real;
  }
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return host;
  std::string dir = dos.fs().RealPath(slash == 0 ? std::string("/") : host.substr(0, slash));
  if (dir.empty()) return host;
  if (dir.back() != '/') dir += '/';
  return dir + host.substr(slash + 1);
}

bool WriteOutput(Dos& dos, OutputLog& log, std::string_view name, std::string_view text) {
  return Write(dos, log, name, text, false);
}

bool WriteGuideOutput(Dos& dos, OutputLog& log, std::string_view name, std::string_view text) {
  return Write(dos, log, name, text, true);
}

}  // namespace folio
