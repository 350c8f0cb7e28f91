// The report state kept for the whole run, and the run records that the reports read.
#pragma once

#include <cstdint>
#include <string>

#include "input/sky_map.h"
#include "options/run_options.h"
#include "solver/doppler_filter.h"
#include "solver/estimation.h"
#include "sources/bins.h"
#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "util/time_code.h"

namespace qorv::report {

// The report state, kept for the whole run.
struct ReportState {
  bool FirstReport = true;
  int PreviousDay = 0;
  std::string PreviousLabelTime = "XXX" + std::string(14, ' ');
  std::int16_t BusiestBin = 0;  // no bin is the busiest until a search has found one
  std::string GraphTitleLine = std::string(140, ' ');
  std::string GraphAxisLine = std::string(140, ' ');
  int RuleWidth = 0;
  std::string DvlCoordLabel = "   ";    // three blanks until a coordinate code is recognised
  std::string TableCoordLabel = "   ";  // the same label of the velocity table's rows
  bool DumpStarted = false;             // a dump block was written in this pass
};

// The DVL line and the velocity-table row of a reported bin, formatted by the thread that solved
// it (dvl_line, velocity_table_row) from the records it had then.
struct PreparedLines {
  std::string dvl;
  std::string table;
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
  const input::SkyMapRecord& record;  // GroupCode
  const input::RangeFreqSpan& span;
  const input::DigitSlots& interval_digits;  // IntervalHeaderDigits
  const solver::DopFilterCounters& filter;
  const input::RangeFreqSpan& interval_span;  // of the interval's own data lines
  // When set, the DVL line and the table row written are these (the coordinate labels of the
  // report state are kept up to date all the same).
  const PreparedLines* prepared = nullptr;
};

}  // namespace qorv::report
