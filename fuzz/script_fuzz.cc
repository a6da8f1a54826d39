// Fuzzes the script reader. The input is the script file T.FNG in an
// in-memory tree: drive C is its root, C:\WORK the current directory, with a
// few source files beside the script and in SRC, a link LINK to SRC and a
// link LOOP to itself; drive D is the folder /DATA with one source. Checked
// for every input:
// - the result is error 0 or one of the configuration errors 2 to 7 (the
//   script exists, so never 1), and the current directory is kept;
// - with error 0, slots 1 and 3 to 8 are set, slot 8 ends with "\", the source
//   list is not empty and names files that exist, and every value is upper
//   case (no a..z) and trimmed (CREDIT and AUTHOR may be the single blank
//   that stands for a missing line);
// - RV_CHKDIR on the first 64 raw input bytes, which need not be upper case or
//   free of line ends, also ends with "\" and keeps the current directory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.h"
#include "dos/dos.h"
#include "dos/memory_fs.h"
#include "run/script.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "script_fuzz: %s\n", what);
  std::abort();
}

bool HasSmallLetter(std::string_view v) {
  for (char c : v)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

bool Trimmed(const std::string& v) { return folio::ALLTRIM(std::string_view(v)) == v; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  folio::MemoryHostFs fs;
  fs.AddFile("/WORK/T.FNG", script);
  fs.AddFile("/WORK/A.PRG", "FUNCTION A( x )\r\n   RETURN x\r\n");
  fs.AddFile("/WORK/B.PRG", "FUNCTION B()\r\n   RETURN 1\r\n");
  fs.AddFile("/WORK/NOTES", "FUNCTION N()\r\n");
  fs.AddFile("/WORK/SRC/DATES.PRG", "FUNCTION DateAdd( d, n )\r\n   RETURN d + n\r\n");
  fs.AddDir("/WORK/OUT");
  fs.AddSymlink("/WORK/LINK", "SRC");
  fs.AddSymlink("/WORK/LOOP", "/WORK/LOOP");
  fs.AddFile("/DATA/LIB.PRG", "FUNCTION Lib()\r\n   RETURN NIL\r\n");
  Check(fs.ChDir("/WORK") == 0, "no current directory");
  folio::DriveMap drives{};
  drives[2] = "/";
  drives[3] = "/DATA";
  folio::Dos dos(fs, drives);

  folio::Settings settings;
  const folio::ScriptResult result = folio::ReadScript(dos, "T.FNG", &settings);
  Check(result.error >= 0 && result.error <= 7 && result.error != 1, "error outside 0 and 2..7");
  Check(fs.GetCwd() == "/WORK", "current directory changed by the script");
  Check(result.error == 0 || !result.lines.empty(), "an error without its lines");

  if (result.error == 0) {
    for (int n : {folio::kNgName, folio::kCredit, folio::kAuthor, folio::kCompiler, folio::kLinker, folio::kNgFile,
                  folio::kOutput}) {
      Check(settings.slot[n].has_value(), "a slot left unset");
      const std::string& v = *settings.slot[n];
      Check(!HasSmallLetter(v), "a value with small letters");
      const bool missing_line = (n == folio::kCredit || n == folio::kAuthor) && v == " ";
      Check(missing_line || Trimmed(v), "a value not trimmed");
    }
    const std::string& out = *settings.slot[folio::kOutput];
    Check(!out.empty() && out.back() == '\\', "output directory without a trailing backslash");
    Check(settings.files.has_value() && !settings.files->empty(), "an empty source list");
    for (const std::string& f : *settings.files) {
      Check(!HasSmallLetter(f), "a source name with small letters");
      Check(Trimmed(f), "a source name not trimmed");
      Check(dos.FileExists(f), "a source that does not exist");
    }
  }

  const std::string dir(script.substr(0, 64));
  const std::string settled = folio::RV_CHKDIR(dos, dir);
  Check(!settled.empty() && settled.back() == '\\', "RV_CHKDIR without a trailing backslash");
  Check(fs.GetCwd() == "/WORK", "current directory changed by RV_CHKDIR");
  return 0;
}
