// The writers of the generated files: guide source files, batch and link
// files (RV_FOLIONG) and the plain listing (RV_PRNFILE).
#pragma once

#include "core/work_table.h"
#include "dos/dos.h"
#include "gen/output_log.h"
#include "run/run_view.h"
#include "run/settings.h"

namespace folio {

// One guide source file per source file, then the batch and link files; closes all tables.
void RV_FOLIONG(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log);
// The listing file; leaves the function table open.
void RV_PRNFILE(const Settings& settings, WorkTables& tables, Dos& dos, RunView& view, OutputLog& log);

}  // namespace folio
