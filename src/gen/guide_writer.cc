/*
 * Builds one guide text per selected source file from the FOLIO table and writes each as a .TXT
 * file, then writes the BAT and LNK files. The BAT and LNK files are built from the renamed file
 * list. On the same walk it builds the listing text and a fingerprint of the record count, author,
 * file names and record fields. These are left in log.listing, where RV_PRNFILE reuses the text
 * only when its own fingerprint matches.
 */
#include <string>
#include <utility>

#include "core/alert.h"
#include "core/text.h"
#include "gen/entries.h"
#include "gen/transforms.h"
#include "gen/writers.h"

namespace folio {

void RV_FOLIONG(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log) {
  CallChain chain("RV_FOLIONG");
  std::size_t counter = 0;
  view.Bar();
  tables.OpenTable("FOLIO");
  const std::size_t f_function = tables.FieldIndex("N_FUNCTION");
  const std::size_t f_return = tables.FieldIndex("N_RETURN");
  const std::size_t f_file = tables.FieldIndex("N_FILE");

  FileSelection sel = SelectFiles(tables, f_file);
  const std::size_t total = tables.RecCount();
  const std::string& output = settings.Text(kOutput);
  const std::string& author = settings.Text(kAuthor);

  // The listing takes the same files in the same order with the same records:
  // its entries are made here from the same parts, for the listing writer to
  // use while the table stays as it is now.
  log.listing = OutputLog::ListingAhead();
  std::string listing;
  listing.reserve(total * kListingEntryBytes);
  TableFingerprint fingerprint;
  fingerprint.AddNumber(total);
  fingerprint.AddText(author);

  std::string text;
  for (std::size_t i = 0; i < sel.files.size(); ++i) {
    // Copied, not referenced, because sel.files[i] is overwritten below while file is still used.
    const std::string file = sel.files[i];
    view.NewMess(8, "Analyzing ... " + file);
    fingerprint.AddText(file);
    const EntryLayout guide = EntryLayout::Guide(file, author);
    const EntryLayout listed = EntryLayout::Listing(file, author);
    text.clear();
    text.reserve(sel.records[i].size() * kGuideEntryBytes);
    for (std::size_t record : sel.records[i]) {
      ThrowIfInterrupted();
      view.UpdtBar(counter, total);
      ++counter;
      tables.Goto(record);
      const std::string_view declaration = tables.ReadField(f_function);
      const std::string_view accumulator = tables.ReadField(f_return);
      // Fed before the fields become parts, in the same file and record order the listing writer
      // walks.
      fingerprint.AddRecord(record, declaration, accumulator);
      const EntryParts parts = MakeEntryParts(declaration, accumulator);
      guide.Append(text, parts);
      listed.Append(listing, parts);
    }
    // Renamed in place so BatchText and LinkText get the written names, e.g. C:\SRC\DATES.PRG
    // becomes C:\SRC\DATES.TXT.
    sel.files[i] = RV_CHEXT(file, "TXT");
    view.NewMess(8, "Writing to disk ... " + sel.files[i]);
    // RV_EXCTFIL drops the source folder, so the file lands in the output folder as DATES.TXT.
    WriteGuideOutput(dos, log, output + RV_EXCTFIL(sel.files[i]), text);
  }

  const std::string& ngfile = settings.Text(kNgFile);
  view.NewMess(8, "Writing to disk ... BAT File");
  WriteOutput(dos, log, output + RV_EXCTFIL(RV_CHEXT(ngfile, "BAT")), BatchText(settings, sel.files));
  view.NewMess(8, "Wrinting to disk ... LNK File");
  WriteOutput(dos, log, output + RV_EXCTFIL(RV_CHEXT(ngfile, "LNK")), LinkText(settings, sel.files));
  tables.CloseAll();
  // Filled only after every write succeeded; an interruption leaves the reset, not-ready listing.
  log.listing.text = std::move(listing);
  log.listing.records = total;
  log.listing.fingerprint = fingerprint.value();
  log.listing.ready = true;
}

}  // namespace folio
