// Sky maps of the sources of velocity intervals (qorv-plot --kind sky): a polar map per interval,
// North up and East to the right as on a map seen from above, rings every 10 degrees of zenith
// angle, stored sources coloured by line-of-sight velocity on a scale centred on zero, the others
// as small grey marks, and the interval's fitted horizontal drift as an arrow from the centre.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "figure/picture.h"
#include "figure/sky_table.h"

namespace qorv::figure {

// How the page is laid out, from the intervals it shows.
struct SkyLayout {
  int columns = 1;
  int rows = 1;
  double ring_max_deg = 10.0;       // the outer ring: the largest zenith drawn, up to a whole 10
  double velocity_limit_mps = 1.0;  // the colour scale's ends, -limit and +limit
  double speed_max_mps = 0.0;       // the longest arrow's speed (arrows share one scale)
};
SkyLayout sky_layout(const std::vector<SkyInterval>& intervals);

// "KR835  2024-04-08 16:09:13 to 16:13:13 UT" and "362 stored, 3 dropped".
std::string sky_panel_title(const SkyInterval& interval);
std::string sky_panel_counts(const SkyInterval& interval);
// "6.18 m/s toward 43°" (bin N added when the run reported another bin than 1).
std::string sky_drift_text(const SkyDrift& drift);
// The legend's line of the reasons met: "not stored: image 3, no_bin 2"; empty when none.
std::string sky_reasons_text(const std::vector<SkyInterval>& intervals);

// The picture's bytes; `intervals` not empty, at most kSkyPanels.
std::string draw_sky_figure(const std::vector<SkyInterval>& intervals, PictureFormat format,
                            std::string_view title);

}  // namespace qorv::figure
