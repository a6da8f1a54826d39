#include "run/script.h"

#include "core/memo.h"

namespace folio {

namespace {

struct Keyword {
  std::string_view word;
  int slot;
};

// The order decides: every NGFILE line also holds FILE, and a word such as
// PROFILE holds FILE too, so the first keyword found in a line wins.
constexpr Keyword kKeywords[] = {
    {"NGFILE", kNgFile},     {"FILE", kFileList}, {"CREDIT", kCredit}, {"AUTHOR", kAuthor},
    {"COMPILER", kCompiler}, {"LINKER", kLinker}, {"NGNAME", kNgName}, {"OUTPUT", kOutput},
};

// A script written on Linux ends its lines with LF alone; such an LF ends a
// line as CR LF does. An LF after CR is already a line end.
std::string LoneLfToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::vector<std::string> WithCorrectScript(std::string first) {
  return {std::move(first), " ", "Correct Script File"};
}

}  // namespace

std::string ScriptFileName(std::string_view entry) {
  std::string name = ALLTRIM(entry);
  if (!Contains(".", name)) name += ".FNG";
  return name;
}

ScriptResult ReadScript(Dos& dos, std::string_view name, Settings* settings) {
  if (!dos.FileExists(name)) return {1, {std::string(name) + " doesn't exist !!!"}};

  const std::string text = LoneLfToCrLf(STRTRAN(MEMOREAD(dos, name), "\t", "    "));
  std::vector<std::string> files;
  LineCursor cursor(text, kDefaultLineWidth);
  std::string_view raw;
  while (cursor.Next(&raw)) {
    const std::string line = UPPER(ALLTRIM(std::string_view(FormatMemoLine(raw, kDefaultLineWidth))));
    if (Contains("//", line)) continue;
    for (const Keyword& k : kKeywords) {
      const std::size_t p = AT(k.word, line);
      if (p == 0) continue;
      std::string value = SUBSTR(line, static_cast<std::int64_t>(p + k.word.size() + 1));
      if (k.slot == kFileList) {
        // The existence test ignores the blanks around the name itself.
        if (!dos.FileExists(value)) {
          return {2, WithCorrectScript(ALLTRIM(std::string_view(value)) + " doesn't exist !!!")};
        }
        files.push_back(ALLTRIM(std::string_view(value)));
      } else {
        settings->slot[k.slot] = ALLTRIM(std::string_view(value));
      }
      break;
    }
  }

  // The output directory is settled before the checks, so a missing one is
  // created even when the script is then rejected.
  settings->slot[kOutput] = RV_CHKDIR(dos, settings->slot[kOutput]);
  settings->files = std::move(files);

  if (settings->files->empty()) return {3, WithCorrectScript("No .PRG Files to analize")};
  if (!settings->slot[kNgFile]) return {4, WithCorrectScript("No Name for .NG, .BAT, .LNK, .PRN Files")};
  if (!settings->slot[kNgName]) return {5, WithCorrectScript("No Name for NG database")};
  if (!settings->slot[kCompiler]) return {6, WithCorrectScript("No Name for NG Compiler")};
  if (!settings->slot[kLinker]) return {7, WithCorrectScript("No Name for NG Linker")};

  if (!settings->slot[kCredit]) settings->slot[kCredit] = " ";
  if (!settings->slot[kAuthor]) settings->slot[kAuthor] = " ";
  return {};
}

std::string RV_CHKDIR(Dos& dos, const Slot& dir) {
  const std::string current = dos.RV_CURDRIV() + ":\\" + dos.CurDir();
  if (!dir) {
    if (current.empty() || current.back() != '\\') return current + "\\";
    return current;
  }
  std::string out = ALLTRIM(std::string_view(*dir));
  if (dos.RV_CHDIR(out) == kDosPathNotFound) dos.RV_MKDIR(out);
  // An empty value becomes "\", the root of the current drive.
  if (out.empty() || out.back() != '\\') out += '\\';
  dos.RV_CHDIR(current);
  return out;
}

}  // namespace folio
