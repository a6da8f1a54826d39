#include <string>
#include <utility>

#include "core/alert.h"
#include "core/text.h"
#include "gen/entries.h"
#include "gen/transforms.h"
#include "gen/writers.h"

namespace folio {

void RV_PRNFILE(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log) {
  CallChain chain("RV_PRNFILE");
  // The listing made on the guide walk, if any, is this call's alone: a run
  // that ends early lets it go.
  OutputLog::ListingAhead ahead = std::move(log.listing);
  log.listing = OutputLog::ListingAhead();
  std::size_t counter = 0;
  view.Bar();
  tables.OpenTable("FOLIO");
  const std::size_t f_function = tables.FieldIndex("N_FUNCTION");
  const std::size_t f_return = tables.FieldIndex("N_RETURN");
  const std::size_t f_file = tables.FieldIndex("N_FILE");

  const FileSelection sel = SelectFiles(tables, f_file);
  const std::size_t total = tables.RecCount();
  const std::string& author = settings.Text(kAuthor);

  // One text for the whole run; the size limit of a text does not apply. The
  // guide writer's walk made it already unless the table changed since.
  const bool made = ahead.ready && ahead.records == total &&
                    ahead.fingerprint == SelectionFingerprint(tables, sel, f_function, f_return, author);
  std::string text;
  if (made) {
    text = std::move(ahead.text);
  } else {
    ahead.text = std::string();
    text.reserve(total * kListingEntryBytes);
  }
  for (std::size_t i = 0; i < sel.files.size(); ++i) {
    const std::string& file = sel.files[i];
    view.NewMess(8, "Analyzing ... " + file);
    const EntryLayout listed = EntryLayout::Listing(file, author);
    for (std::size_t record : sel.records[i]) {
      ThrowIfInterrupted();
      view.UpdtBar(counter, total);
      ++counter;
      tables.Goto(record);
      if (!made) {
        listed.Append(text, MakeEntryParts(tables.ReadField(f_function), tables.ReadField(f_return)));
      }
    }
  }

  const std::string& ngfile = settings.Text(kNgFile);
  view.NewMess(8, "Writing to disk ... " + RV_CHEXT(ngfile, "PRN"));
  WriteOutput(dos, log, settings.Text(kOutput) + RV_EXCTFIL(RV_CHEXT(ngfile, "PRN")), text);
  // The function table stays open; the end of the run closes it.
}

}  // namespace folio
