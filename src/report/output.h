// The printed report and velocity file: the output driver and the report headers.
#pragma once

#include <cstdint>
#include <string>

#include "options/run_options.h"
#include "sources/bins.h"
#include "input/sky_map.h"
#include "solver/doppler_filter.h"
#include "solver/estimation.h"
#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/console.h"
#include "util/text_file.h"
#include "util/time_code.h"

namespace qorv::report {

// The report state, kept for the whole run.
struct ReportState {
  bool FirstReport = true;
  int PreviousDay = 0;
  std::string PreviousLabelTime = "XXX" + std::string(14, ' ');
  std::int16_t BusiestBin = 1;
  std::string GraphTitleLine = std::string(140, ' ');
  std::string GraphAxisLine = std::string(140, ' ');
  int RuleWidth = 0;
  std::string DvlCoordLabel = "   ";  // three blanks until a coordinate code is recognised
  bool DumpStarted = false;           // a dump block was written in this pass
  bool write_failure_reported = false;
};

// The run records the reports read.
struct ReportView {
  const options::RunOptions& opts;
  const options::RunIdentities& ids;
  const sources::BinTable& bins;
  const solver::BinSolutions& solutions;
  const stats::GroupStats& stats;
  const stats::GraphScales& scales;
  const util::RunTimes& times;
  const input::SkyMapRecord& record;          // GroupCode
  const input::RangeFreqSpan& span;
  const input::DigitSlots& interval_digits;   // IntervalHeaderDigits
  const solver::DopFilterCounters& filter;
};

// OUTPUT: bin 1..25 reports that bin, -1 an interval without sources, 0 closes the channel.
// Writes the header before the first line of the run, a fresh page at a change of day when
// GraphFlags asks for it, then the graph line (graph mode) or the listing (list mode) of the bin.
// The channel is flushed after every call that wrote to it.
void OUTPUT(std::int16_t bin, ReportState& state, util::TextOutFile& channel,
            const ReportView& view, util::Console& console);

// PRTHEAD: the header of the report mode by ListKind (0: the graph header when GraphKind is not
// 0); `footer` is passed on to GRAPHEAD.
void PRTHEAD(util::TextOutFile& channel, std::int16_t GraphKind, std::int16_t ListKind,
             bool footer, ReportState& state, const ReportView& view);

// GRAPHEAD: with `footer` false the graph-mode page header (the title and axis lines and the rule
// width are kept in `state`); with `footer` true the page footer from the kept lines.
void GRAPHEAD(bool footer, util::TextOutFile& channel, ReportState& state,
              const ReportView& view);

}  // namespace qorv::report
