// The source scanner: fills the function table FOLIO.DBF from the source files.
#pragma once

#include "core/work_table.h"
#include "dos/dos.h"
#include "gen/output_log.h"
#include "run/run_view.h"
#include "run/settings.h"

namespace folio {

// Creates FOLIO.DBF and GLOBAL.DBF, scans every file of the source list and
// closes the tables. The host path of every source read goes into log.sources.
void RV_CREADBF(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log);

}  // namespace folio
