// Screen plots: the drift of each reported bin on four dials.
#pragma once

#include <cstdint>
#include <string>

#include "app/run_options.h"
#include "input/sky_map.h"
#include "plot/drawing_surface.h"
#include "stats/group_stats.h"
#include "util/console.h"
#include "util/time_code.h"

namespace qorv::plot {

struct PlotState {
  bool PlotStarted = false;
  std::string FirstPlotTime = std::string(17, ' ');
  std::int32_t PreviousTimePosition = 0;
};

// The run records the plot reads.
struct PlotView {
  const options::RunOptions& opts;
  const stats::GroupStats& stats;
  const input::SkyMapRecord& record;  // HeaderDigits, GroupCode
  const util::RunTimes& times;
};

// OUTPUTGR: bin -1 sets the screen up; 1..25 plots that bin.
void OUTPUTGR(std::int16_t bin, PlotState& state, DrawingSurface& surface, const PlotView& view,
              util::Console& console);

}  // namespace qorv::plot
