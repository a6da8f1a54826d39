#include "core/alert.h"
#include "core/text.h"
#include "gen/entries.h"
#include "gen/transforms.h"
#include "gen/writers.h"

namespace folio {

namespace {

// Bytes of one listing entry beyond its variable parts, to reserve the text once.
constexpr std::size_t kListingEntryBytes = 560;

}  // namespace

void RV_PRNFILE(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log) {
  CallChain chain("RV_PRNFILE");
  std::size_t counter = 0;
  view.Bar();
  tables.OpenTable("FOLIO");
  const std::size_t f_function = tables.FieldIndex("N_FUNCTION");
  const std::size_t f_return = tables.FieldIndex("N_RETURN");
  const std::size_t f_file = tables.FieldIndex("N_FILE");

  const FileSelection sel = SelectFiles(tables, f_file);
  const std::size_t total = tables.RecCount();
  const std::string& author = settings.Text(kAuthor);

  // One text for the whole run; the size limit of a text does not apply.
  std::string text;
  text.reserve(total * kListingEntryBytes);
  for (std::size_t i = 0; i < sel.files.size(); ++i) {
    const std::string& file = sel.files[i];
    view.NewMess(8, "Analyzing ... " + file);
    for (std::size_t record : sel.records[i]) {
      ThrowIfInterrupted();
      view.UpdtBar(counter, total);
      ++counter;
      tables.Goto(record);
      AppendListingEntry(text, MakeEntryParts(tables.ReadField(f_function), tables.ReadField(f_return)), file, author);
    }
  }

  const std::string& ngfile = settings.Text(kNgFile);
  view.NewMess(8, "Writing to disk ... " + RV_CHEXT(ngfile, "PRN"));
  WriteOutput(dos, log, settings.Text(kOutput) + RV_EXCTFIL(RV_CHEXT(ngfile, "PRN")), text);
  // The function table stays open; the end of the run closes it.
}

}  // namespace folio
