#include "gen/output_log.h"

#include <algorithm>

#include "core/memo.h"

namespace folio {

namespace {

bool Write(Dos& dos, OutputLog& log, std::string_view name, std::string_view text, bool guide) {
  const std::string host = OutputHostPath(dos, name);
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
  const bool again = !log.written.insert(host).second;
  if (guide && again &&
      std::find(log.written_twice.begin(), log.written_twice.end(), name) == log.written_twice.end())
    log.written_twice.emplace_back(name);
  return true;
}

}  // namespace

std::string OutputHostPath(Dos& dos, std::string_view name) {
  std::string host;
  if (dos.Resolve(name, true, &host) != kDosOk || host.empty()) return std::string();
  HostStat st;
  if (dos.fs().Stat(host, &st) == 0 && st.exists) {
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
