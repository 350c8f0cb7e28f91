// The printed report and velocity file: the output driver and the report headers.
#pragma once

#include <cstdint>

#include "options/run_options.h"
#include "report/report_state.h"
#include "stats/group_stats.h"
#include "util/console.h"
#include "util/text_file.h"

namespace qorv::report {

// OUTPUT: bin 1..25 reports that bin, -1 an interval without sources, 0 ends the pass
// (what waits is written; the driver closes the channel and puts the file in place).
// Writes the header before the first line of the run, a fresh page at a change of day when
// GraphFlags asks for it, then the graph line (graph mode) or the listing (list mode) of the bin.
// The channel is flushed after every call that wrote to it.
void OUTPUT(std::int16_t bin, ReportState& state, util::TextOutFile& channel,
            const ReportView& view, util::Console& console);

// PRTHEAD: the header of the report mode by ListKind (0: the graph header when GraphKind is not
// 0); `footer` is passed on to GRAPHEAD.
void PRTHEAD(util::TextOutFile& channel, std::int16_t GraphKind, std::int16_t ListKind, bool footer,
             ReportState& state, const ReportView& view);

// GRAPHEAD: with `footer` false the graph-mode page header (the title and axis lines and the rule
// width are kept in `state`); with `footer` true the page footer from the kept lines.
void GRAPHEAD(bool footer, util::TextOutFile& channel, ReportState& state, const ReportView& view);

}  // namespace qorv::report
