// The printed report and velocity file: the output driver and the report headers.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_options.h"
#include "driver/bins.h"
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
  const driver::BinTable& bins;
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
void OUTPUT(std::int16_t bin, ReportState& state, util::TextOutFile& channel,
            const ReportView& view, util::Console& console);

}  // namespace qorv::report
