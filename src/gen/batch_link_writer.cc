/*
 * Builds the two control texts for the guide tools from the settings and the guide source files.
 * The batch text has one compile line per file and then a link line; the link text has the guide
 * name, the credit and a Files menu. Every line ends in CR LF.
 */
#include "core/text.h"
#include "gen/entries.h"
#include "gen/transforms.h"

namespace folio {

namespace {

template <typename... Pieces>
void Line(std::string& out, const Pieces&... pieces) {
  (out.append(pieces), ...);
  out.append("\r\n");
}

}  // namespace

std::string BatchText(const Settings& settings, const std::vector<std::string>& guide_files) {
  const std::string& output = settings.Text(kOutput);
  const std::string& compiler = settings.Text(kCompiler);
  std::string text;
  text.reserve((compiler.size() + output.size() + 16) * (guide_files.size() + 1));
  for (const std::string& e : guide_files) Line(text, compiler, " ", output, RV_EXCTFIL(e));
  // The link line is written even with no files. The tests show NGFILE reduced to its base name
  // with extension LNK in the output folder.
  Line(text, settings.Text(kLinker), " ", output, RV_EXCTFIL(RV_CHEXT(settings.Text(kNgFile), "LNK")));
  return text;
}

std::string LinkText(const Settings& settings, const std::vector<std::string>& guide_files) {
  const std::string& output = settings.Text(kOutput);
  std::string text;
  text.reserve(64 + (output.size() + 32) * guide_files.size());
  Line(text, "!name: ", settings.Text(kNgName));
  Line(text, "!credits:");
  Line(text, "\t", settings.Text(kCredit));
  Line(text, "!menu: Files");
  for (const std::string& e : guide_files)
    Line(text, "\t", RV_FIRSTCA(RV_EXCTFIL(RV_CHEXT(e, "PRG"))), "\t", output, RV_EXCTFIL(RV_CHEXT(e, "NGO")));
  return text;
}

}  // namespace folio
