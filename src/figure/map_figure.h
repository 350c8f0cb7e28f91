// The map figure (--kind map): one quantity as a day-by-hour colour map, one row per day (days
// grouped into rows of several when the page has no room for one each), one column per half
// hour, one panel per series; a diverging colour scale centred on zero (the azimuth: a circular
// one), a colour bar, and gaps left white.
#pragma once

#include <string>

#include "figure/drift_data.h"
#include "figure/figure_kinds.h"

namespace qorv::figure {

std::string draw_map_figure(const DriftData& data, const SeriesSet& series,
                            const FigureOptions& options);

// The colour scale's half range for velocities: the 98th percentile of the magnitudes, rounded
// up to a step of 1, 2 or 5 times a power of ten (at least 1 m/s).
double map_limit(std::vector<float> magnitudes);

}  // namespace qorv::figure
