// The diurnal figure (--kind diurnal): for each quantity, the median and the quartiles over all
// days of every half hour of the day (UT or local solar time), one colour per series, and in a
// thin bottom panel the number of days behind each point.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "figure/drift_data.h"
#include "figure/figure_kinds.h"

namespace qorv::figure {

inline constexpr std::size_t kHalfHours = 48;

// The statistics of one series: per quantity and half hour the quartiles of the medians (the
// azimuth's about their circular mean, in 0..360 for the median), and the days with a value.
struct DiurnalSeries {
  std::array<std::array<Quartiles, kHalfHours>, kQuantities> values{};
  std::array<int, kHalfHours> days{};
};
DiurnalSeries diurnal_series(const DriftData& data, const SeriesSet& set, std::size_t series,
                             bool local_time);

std::string draw_diurnal_figure(const DriftData& data, const SeriesSet& series,
                                const FigureOptions& options);

}  // namespace qorv::figure
