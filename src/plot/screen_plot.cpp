// Screen plots (to be built).
#include "plot/screen_plot.h"

namespace qorv::plot {

void OUTPUTGR(std::int16_t, PlotState&, DrawingSurface&, const PlotView&, util::Console&) {}

}  // namespace qorv::plot
