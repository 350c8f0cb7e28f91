// The drift figure over time (--kind series): stacked panels of Vx, Vy, Vz, the horizontal speed
// and the azimuth over a shared time axis, one colour per series. Up to a few days every median
// is a point with its deviation as an error bar; over longer spans each column of the panel
// shows the median of its points and a band of plus or minus their median deviation, and the
// points are thinned to one per spot of the page.
#pragma once

#include <string>

#include "figure/drift_data.h"
#include "figure/figure_kinds.h"
#include "figure/picture.h"

namespace qorv::figure {

// Spans longer than this are drawn as bands, with at most this many points on a panel.
inline constexpr double kBandSpanS = 4.0 * 86400.0;

// The width of a column of the band, at least `wanted_s` seconds: up to an hour as it is; longer,
// the next of 2, 3, 4, 6, 8, 12 or 24 hours or a whole number of days, so that the columns, begun
// at midnight, take the same hours of every day.
double band_column_s(double wanted_s);
inline constexpr std::size_t kMostBandPoints = 3000;
// The width of a point, in points of the page: every point, and the thinned ones of a band.
inline constexpr double kPointPt = 3.2;
inline constexpr double kBandPointPt = 1.6;

// The line under the title: "2024-04-08 16:09 to 18:30 UT  ·  Geo coordinates" (the end date only
// when the day differs; every coordinate label met, in order of first appearance), and in front,
// `with_station`, "station KR835  ·  " (every station met). The points are in time order and
// not empty.
std::string figure_subtitle(const DriftData& data, bool with_station);
// The title when none is given: "KR835 ionospheric drift".
std::string default_title(const DriftData& data);
// The title and the line under it above the current viewport.
void figure_heading(const DriftData& data, const FigureOptions& options, double text_scale);
// The top of the panels in normalised page coordinates: lower when the legend takes two rows.
double panels_top(const SeriesSet& set);
// The heading over panels that start at `panels_top`, and for several series their legend over
// the current viewport (the top panel).
void heading_and_legend(const DriftData& data, const SeriesSet& set, const FigureOptions& options,
                        double text_scale);
// The label of a time axis: "Universal time (UT)", or the local solar time's.
const char* time_axis_label(bool local_time);
// The label of an axis of the hours of the day, in UT or local solar time.
std::string hour_axis_label(bool local_time);

// The panels' labels, by quantity.
const char* quantity_label(Quantity q);

std::string draw_drift_figure(const DriftData& data, const SeriesSet& series,
                              const FigureOptions& options);

}  // namespace qorv::figure
