// Fuzzes a whole run on arbitrary source bytes: script, scanner, guide source,
// batch, link and listing writers, in an in-memory tree (drive C is its root,
// C:\WORK the current directory). Input: byte 0 picks the layout, bytes 1 and
// 2 the place where the rest is cut into the two source files.
// - Layout 0: sources SRC\A.PRG and SRC\B.PRG, outputs in OUT.
// - Layout 1: sources SRC\A.TXT and SRC\B.PRG, outputs in SRC itself, so the
//   guide source file of A.TXT would be the source: it must not be written.
// Checked for every input:
// - the run ends normally (the alert is never raised);
// - TOOLS.BAT, TOOLS.LNK and TOOLS.PRN are written; every output file ends in
//   CR LF and byte 26, or is the single byte 26, and every LF in it follows a CR;
// - the sources are as they were, and the only output that failed is the
//   guide source file that would have replaced SRC\A.TXT.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/alert.h"
#include "core/work_table.h"
#include "dos/dos.h"
#include "dos/memory_fs.h"
#include "gen/output_log.h"
#include "run/driver.h"
#include "run/run_view.h"
#include "run/script.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "pipeline_fuzz: %s\n", what);
  std::abort();
}

// Answers Quit; with every file in place it must never be asked.
class QuitAlert : public folio::ErrorAlert {
 public:
  folio::AlertChoice Ask(const folio::AlertInfo& info) override {
    std::fprintf(stderr, "pipeline_fuzz: alert %s %s\n", folio::AlertLine1(info).c_str(),
                 folio::AlertLine2(info).c_str());
    return folio::AlertChoice::kQuit;
  }
};

std::string Script(bool in_place) {
  return std::string("// Fuzzed sources\r\n"
                     "NGNAME Fuzz Guide\r\n"
                     "NGFILE TOOLS\r\n"
                     "CREDIT Scanned from fuzzed bytes\r\n"
                     "AUTHOR A. Tester\r\n"
                     "COMPILER NGC\r\n"
                     "LINKER NGML\r\n") +
         (in_place ? "OUTPUT SRC\r\nFILE SRC\\A.TXT\r\n" : "OUTPUT OUT\r\nFILE SRC\\A.PRG\r\n") +
         "FILE SRC\\B.PRG\r\n";
}

void CheckOutput(const std::string& path, const std::string& bytes) {
  const char* fault = nullptr;
  if (bytes != "\x1A" && (bytes.size() < 3 || bytes.compare(bytes.size() - 3, 3, "\r\n\x1A") != 0))
    fault = "an output file that does not end in CR LF and byte 26";
  for (std::size_t i = 0; i < bytes.size() && fault == nullptr; ++i)
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) fault = "an LF without its CR in an output file";
  if (fault == nullptr) return;
  std::fprintf(stderr, "pipeline_fuzz: %s\n", path.c_str());
  Check(false, fault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool in_place = (data[0] & 1) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::size_t cut = (static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8) % (rest.size() + 1);
  const std::string first(rest.substr(0, cut));
  const std::string second(rest.substr(cut));
  const std::string first_path = in_place ? "/WORK/SRC/A.TXT" : "/WORK/SRC/A.PRG";
  const std::string out_dir = in_place ? "/WORK/SRC/" : "/WORK/OUT/";

  folio::MemoryHostFs fs;
  fs.AddFile("/WORK/T.FNG", Script(in_place));
  fs.AddFile(first_path, first);
  fs.AddFile("/WORK/SRC/B.PRG", second);
  Check(fs.ChDir("/WORK") == 0, "no current directory");
  folio::DriveMap drives{};
  drives[2] = "/";
  folio::Dos dos(fs, drives);

  folio::Settings settings;
  Check(folio::ReadScript(dos, "T.FNG", &settings).error == 0, "the script was rejected");
  QuitAlert alert;
  folio::WorkTables tables(dos, alert);
  folio::NullView view;
  folio::OutputLog log;
  try {
    folio::RunStages(settings, tables, dos, view, log);
    tables.CloseAll();
  } catch (const folio::RunAborted& aborted) {
    std::fprintf(stderr, "pipeline_fuzz: %s\n", aborted.message.c_str());
    Check(false, "the run was aborted");
  }
  folio::DeleteWorkFiles(dos);

  Check(fs.Contents(first_path) == first && fs.Contents("/WORK/SRC/B.PRG") == second, "a source was changed");
  for (const std::string& failed : log.failed) Check(in_place && failed == "SRC\\A.TXT", "an output failed");
  for (const char* name : {"TOOLS.BAT", "TOOLS.LNK", "TOOLS.PRN"})
    Check(fs.Contents(out_dir + name).has_value(), "a batch, link or listing file is missing");
  for (const std::string& path : fs.Tree()) {
    if (path.compare(0, out_dir.size(), out_dir) != 0 || path.back() == '/') continue;
    if (path == first_path || path == "/WORK/SRC/B.PRG") continue;
    CheckOutput(path, fs.Contents(path).value_or(""));
  }
  Check(!fs.Contents("/WORK/FOLIO.DBF") && !fs.Contents("/WORK/GLOBAL.DBF") && !fs.Contents("/WORK/FOLIO.NTX"),
        "work files left behind");
  return 0;
}
