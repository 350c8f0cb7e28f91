// The drift figure over time: five panels over one time axis, written to memory.
#include "figure/drift_figure.h"

#include <plplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace qorv::figure {

namespace {

// Draws the time figure through PLplot, which keeps one current viewport, colour, pen and text
// size for all calls, so the order of the drawing steps matters. draw_drift_figure finds the span
// of the shown times, decides between error bars and bands, and then for each panel sets the
// viewport before SeriesFigure draws the frame and the series into it. Heading and legend are
// placed against the top panel while it is still current, the time label against the bottom one.
// The label and title functions build their texts from the points and the options.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

long long day_number(double time_s) {
  // Floor, not truncation, so that a time before 1970 falls on its own day: -1 s is day -1, not
  // day 0.
  return static_cast<long long>(std::floor(time_s / kSecondsPerDay));
}

// The distinct non-empty names of the points, in order of first appearance, joined.
template <typename Index>
std::string distinct(const DriftData& data, const std::vector<std::string>& names, Index index) {
  // One flag per name makes this a single pass over the points. Names that no remaining point
  // refers to, such as stations left out by a selection, do not appear.
  std::vector<bool> seen(names.size(), false);
  std::string text;
  for (const DriftPoint& p : data.points) {
    const std::size_t i = index(p);
    if (seen[i] || names[i].empty()) continue;
    seen[i] = true;
    if (!text.empty()) text += ", ";
    text += names[i];
  }
  return text;
}

std::string station_list(const DriftData& data) {
  return distinct(data, data.stations, [](const DriftPoint& p) { return p.station; });
}

// The page's panels: their place in normalised page coordinates, 0 at the top.
constexpr double kLeft = 0.105;
constexpr double kRight = 0.955;
constexpr double kTop = 0.925;
void panel_viewport(int index, int count, double top) {
  const double bottom = 0.085;
  const double gap = 0.012;
  // The gaps are taken off before the height is shared out: five panels under 0.925 get (0.925 -
  // 0.085 - 4 * 0.012) / 5 = 0.1584 each, and the second begins at 0.925 - 0.1704 = 0.7546.
  const double height = (top - bottom - gap * (count - 1)) / count;
  const double panel_top = top - index * (height + gap);
  plvpor(kLeft, kRight, panel_top - height, panel_top);
}

// The azimuth in 0..360.
double compass(double az) { return std::fmod(std::fmod(az, 360.0) + 360.0, 360.0); }

struct Panel {
  Quantity quantity;
  bool from_zero;  // the range starts at 0 (a speed)
};

// The value range of the panel, widened a little; [-1, 1] when nothing is finite. Bands over
// long spans leave out the outermost few points in a thousand, which would squeeze the rest.
void panel_range(const DriftData& data, const Panel& panel, bool banded, double& lo, double& hi) {
  lo = kInf;
  hi = -kInf;
  const std::size_t q = panel.quantity;
  if (banded) {
    std::vector<float> values;
    for (const DriftPoint& p : data.points) {
      if (std::isfinite(p.median[q])) values.push_back(p.median[q]);
    }
    if (!values.empty()) {
      // Picks the value of a given rank without a full sort; the second call works just as well on
      // the reordered values. With 1000 values the ranks are 1 and 997, counted from 0, so one
      // value below and two above fall outside the range.
      const auto at = [&](double f) {
        const auto k = static_cast<std::ptrdiff_t>(f * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), values.begin() + k, values.end());
        return static_cast<double>(values[static_cast<std::size_t>(k)]);
      };
      lo = at(0.002);
      hi = at(0.998);
    }
  } else {
    for (const DriftPoint& p : data.points) {
      const double m = static_cast<double>(p.median[q]);
      if (!std::isfinite(m)) continue;
      // A point without a deviation still widens the range, by its median alone.
      const double d =
          std::isfinite(p.deviation[q]) ? std::fabs(static_cast<double>(p.deviation[q])) : 0.0;
      lo = std::min(lo, m - d);
      hi = std::max(hi, m + d);
    }
  }
  // Without a finite value lo is still above hi, or both are infinite the wrong way round, and the
  // default range applies.
  if (!(lo <= hi)) {
    lo = -1.0;
    hi = 1.0;
  }
  if (panel.from_zero) lo = std::min(lo, 0.0);
  // Equal values would give a range of no height; a constant 5 becomes 4 to 6.
  if (hi - lo < 1e-9) {
    lo -= 1.0;
    hi += 1.0;
  }
  const double margin = 0.06 * (hi - lo);
  hi += margin;
  // A speed panel keeps its foot at exactly 0: 0 to 500 becomes 0 to 530. A range of -100 to 100
  // grows at both ends, to -112 and 112.
  if (!panel.from_zero || lo < 0.0) lo -= margin;
}

// Draws the series of one figure, panel by panel, into whatever viewport is current. It keeps
// references to the data, the series, the axis and the page, so these must outlive it.
class SeriesFigure {
 public:
  SeriesFigure(const DriftData& data, const SeriesSet& set, const TimeAxis& axis, bool local,
               bool banded, const Page& page)
      : data_(data),
        set_(set),
        axis_(axis),
        local_(local),
        banded_(banded),
        page_(page),
        line_(page.line_scale()) {}

  void velocity_panel(const Panel& panel, double text_scale) {
    double lo = 0.0;
    double hi = 0.0;
    panel_range(data_, panel, banded_, lo, hi);
    time_frame(axis_, lo, hi, false, 0.0, 0, line_);
    // The zero line is left out when 0 is at the edge of the range or beyond it.
    if (lo < 0.0 && hi > 0.0) {
      plcol0(kZero);
      plwidth(0.7 * line_);
      pllsty(2);
      pljoin(axis_.first_s, 0.0, axis_.last_s, 0.0);
      // The dashes would otherwise carry over to the lines drawn after this one.
      pllsty(1);
    }
    // All bands or bars come before any points, so that the shade of a later series does not cover
    // the points of an earlier one.
    for (std::size_t s = 0; s < set_.series.size(); ++s) {
      if (banded_) {
        band(s, panel.quantity, lo, hi);
      } else {
        error_bars(s, panel.quantity);
      }
    }
    for (std::size_t s = 0; s < set_.series.size(); ++s) points(s, panel.quantity, lo, hi);
    plcol0(kInk);
    plschr(0.0, text_scale);
    plmtex("l", 4.2, 0.5, 0.5, quantity_label(panel.quantity));
  }

  void azimuth_panel(double text_scale) {
    // The range is fixed, so panel_range is not asked. The azimuth is drawn as points alone,
    // without bars or a band.
    time_frame(axis_, 0.0, 360.0, true, 90.0, 3, line_);
    for (std::size_t s = 0; s < set_.series.size(); ++s) points(s, kAz, 0.0, 360.0);
    plcol0(kInk);
    plschr(0.0, text_scale);
    plmtex("l", 4.2, 0.5, 0.5, quantity_label(kAz));
    constexpr std::array<const char*, 5> kCompass{"N", "E", "S", "W", "N"};
    for (std::size_t k = 0; k < kCompass.size(); ++k) {
      // Quarters of the height match 0, 90, 180, 270 and 360 degrees, which is why N stands at
      // both ends.
      plmtex("rv", 0.8, static_cast<double>(k) / 4.0, 0.0, kCompass[k]);
    }
  }

 private:
  double value(const DriftPoint& p, std::size_t q) const {
    // Folding the azimuth puts -10 at 350, inside the fixed range of its panel.
    return q == kAz ? compass(static_cast<double>(p.median[q])) : static_cast<double>(p.median[q]);
  }

  void error_bars(std::size_t s, std::size_t q) const {
    std::vector<PLFLT> x, y_lo, y_hi;
    for (std::size_t i = 0; i < data_.points.size(); ++i) {
      const DriftPoint& p = data_.points[i];
      // A median without a deviation gets no bar here, but points() still draws it.
      if (set_.of_point[i] != s || !std::isfinite(p.median[q]) || !std::isfinite(p.deviation[q])) {
        continue;
      }
      const double d = std::fabs(static_cast<double>(p.deviation[q]));
      const double m = static_cast<double>(p.median[q]);
      x.push_back(shown_time(p, local_));
      y_lo.push_back(m - d);
      y_hi.push_back(m + d);
    }
    if (x.empty()) return;
    plcol0(series_shade(s));
    plwidth(0.8 * line_);
    plsmin(0.0, 0.0);  // bars without serifs: many of them stand side by side
    plerry(static_cast<PLINT>(x.size()), x.data(), y_lo.data(), y_hi.data());
  }

  // The points of series `s`: every one over short spans; over long spans at most one in each
  // small square of the page, and no more than the panel's share of kMostBandPoints.
  void points(std::size_t s, std::size_t q, double lo, double hi) const {
    std::vector<PLFLT> x, y;
    for (std::size_t i = 0; i < data_.points.size(); ++i) {
      const DriftPoint& p = data_.points[i];
      if (set_.of_point[i] != s || !std::isfinite(p.median[q])) continue;
      const double v = value(p, q);
      // The range of a band leaves out the outermost values, so they are dropped here too. This
      // also keeps y - lo from going negative, which the row number below depends on.
      if (banded_ && (v < lo || v > hi)) continue;
      x.push_back(shown_time(p, local_));
      y.push_back(v);
    }
    if (!banded_) {
      squares(x, y, series_colour(s), kPointPt, page_);
      return;
    }
    // The panel's points are shared among the series: one may show 3000, three 1000 each. The
    // share does not fall below 3000 / 8 = 375.
    const std::size_t most = std::max<std::size_t>(
        kMostBandPoints / 8, kMostBandPoints / std::max<std::size_t>(1, set_.series.size()));
    const double px = world_per_point_x();
    const double py = world_per_point_y();
    // One point in each square of 2.2 points: the others would hide under it.
    constexpr double kCell = 2.2;
    // Dividing by px and then kCell counts squares, and the added 1 covers the unfinished one at
    // the edge: 480 page points give 218.2 + 1, cut to 219 columns.
    const auto columns = static_cast<std::size_t>((axis_.last_s - axis_.first_s) / px / kCell + 1);
    const auto rows = static_cast<std::size_t>((hi - lo) / py / kCell + 1);
    std::vector<bool> taken(columns * rows, false);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      // Held to the grid at both ends, since a negative value must not be cast to an unsigned type
      // and a point on the right edge must not run past the last column.
      const auto c =
          std::min(columns - 1,
                   static_cast<std::size_t>(std::max(0.0, (x[i] - axis_.first_s) / px / kCell)));
      const auto r = std::min(rows - 1, static_cast<std::size_t>((y[i] - lo) / py / kCell));
      // The first point to reach a square keeps it, so the survivors stay in the order of the
      // data.
      if (taken[r * columns + c]) continue;
      taken[r * columns + c] = true;
      // Written over the same vectors: kept is at most i, so nothing unread is lost.
      x[kept] = x[i];
      y[kept] = y[i];
      ++kept;
    }
    // Then every n-th of them, evenly over the time (squares of a coarser grid would line up
    // in columns).
    const std::size_t every = (kept + most - 1) / most;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < kept; i += std::max<std::size_t>(1, every)) {
      x[shown] = x[i];
      y[shown] = y[i];
      ++shown;
    }
    x.resize(shown);
    y.resize(shown);
    squares(x, y, series_colour(s), kBandPointPt, page_);
  }

  // The band of series `s`: in each column of the panel two points wide, the median of the
  // medians, and plus or minus the median of their deviations; a column without values breaks it.
  void band(std::size_t s, std::size_t q, double lo, double hi) const {
    const double column_s = band_column_s(2.0 * world_per_point_x());
    // Columns longer than an hour divide the day and begin at midnight, so that each takes the
    // same hours of every day: columns out of step with the day would draw the daily cycle as
    // slow swings that are not in the data.
    const double origin_s =
        column_s > 3600.0 ? std::floor(axis_.first_s / 86400.0) * 86400.0 : axis_.first_s;
    // The origin can lie before the start of the axis, so the count runs from the origin and not
    // from the axis.
    const auto columns =
        static_cast<std::size_t>(std::max(1.0, std::ceil((axis_.last_s - origin_s) / column_s)));
    std::vector<std::vector<float>> medians(columns), deviations(columns);
    for (std::size_t i = 0; i < data_.points.size(); ++i) {
      const DriftPoint& p = data_.points[i];
      if (set_.of_point[i] != s || !std::isfinite(p.median[q])) continue;
      const double t = shown_time(p, local_);
      const auto c =
          std::min(columns - 1, static_cast<std::size_t>(std::max(0.0, (t - origin_s) / column_s)));
      medians[c].push_back(p.median[q]);
      // The two lists of a column may differ in length, as a median can come without its
      // deviation.
      if (std::isfinite(p.deviation[q])) deviations[c].push_back(std::fabs(p.deviation[q]));
    }
    std::vector<PLFLT> x, mid, upper, lower;
    // Draws the run of columns gathered so far and empties it for the next. The outline goes along
    // the upper edge and back along the lower one, so four columns make a polygon of eight
    // corners.
    const auto flush = [&] {
      if (x.empty()) return;
      std::vector<PLFLT> outline_x(x), outline_y(upper);
      outline_x.insert(outline_x.end(), x.rbegin(), x.rend());
      outline_y.insert(outline_y.end(), lower.rbegin(), lower.rend());
      plcol0(series_shade(s));
      // A run of one column has two corners and one middle, too few for an area or a line, so
      // nothing is drawn for it here.
      if (outline_x.size() >= 3) {
        plfill(static_cast<PLINT>(outline_x.size()), outline_x.data(), outline_y.data());
      }
      // The line follows the fill, which would otherwise cover it.
      plcol0(series_colour(s));
      plwidth(0.7 * line_);
      if (x.size() >= 2) plline(static_cast<PLINT>(x.size()), x.data(), mid.data());
      x.clear();
      mid.clear();
      upper.clear();
      lower.clear();
    };
    for (std::size_t c = 0; c < columns; ++c) {
      if (medians[c].empty()) {
        // Ending the run here keeps the band from bridging a time without data.
        flush();
        continue;
      }
      const double m = quartiles(medians[c]).median;
      // With no deviation in the column the band shrinks to the line itself.
      const double d = deviations[c].empty() ? 0.0 : quartiles(deviations[c]).median;
      // The middle of the first column can lie left of the axis when columns begin at midnight,
      // and that of the last one right of it.
      x.push_back(std::clamp(origin_s + (static_cast<double>(c) + 0.5) * column_s, axis_.first_s,
                             axis_.last_s));
      mid.push_back(m);
      upper.push_back(std::min(hi, m + d));
      lower.push_back(std::max(lo, m - d));
    }
    // The loop draws a run when it meets an empty column, so one that reaches the last column is
    // still waiting.
    flush();
  }

  const DriftData& data_;
  const SeriesSet& set_;
  const TimeAxis& axis_;
  bool local_;
  bool banded_;
  const Page& page_;
  double line_;
};

}  // namespace

double band_column_s(double wanted_s) {
  // Half an hour stays half an hour. Above an hour the width is rounded up: 1.5 hours become 2, 5
  // become 6, and 30 hours become two days.
  if (wanted_s <= 3600.0) return wanted_s;
  for (const double hours : {2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 24.0}) {
    if (wanted_s <= hours * 3600.0) return hours * 3600.0;
  }
  return std::ceil(wanted_s / 86400.0) * 86400.0;
}

const char* quantity_label(Quantity q) {
  switch (q) {
    case kVx:
      return "Vx North (m/s)";
    case kVy:
      return "Vy East (m/s)";
    case kAz:
      return "Azimuth (°)";
    case kVh:
      return "Speed Vh (m/s)";
    case kVz:
      return "Vz Up (m/s)";
  }
  return "";
}

const char* time_axis_label(bool local_time) {
  return local_time ? "Local solar time (UT + east longitude / 15 h)" : "Universal time (UT)";
}

std::string hour_axis_label(bool local_time) {
  return std::string("Hour of the day, ") +
         (local_time ? "local solar time (UT + east longitude / 15 h)" : "universal time (UT)");
}

std::string figure_subtitle(const DriftData& data, bool with_station) {
  // front and back are the earliest and latest times because the points are sorted; an empty list
  // is not allowed. These are UT times, even when the axis shows local time.
  const double first = data.points.front().time_s;
  const double last = data.points.back().time_s;
  const std::string stations = station_list(data);
  std::string text;
  if (with_station && !stations.empty()) {
    // distinct joins the names with commas, so a comma means more than one station.
    text =
        (stations.find(',') == std::string::npos ? "station " : "stations ") + stations + "  ·  ";
  }
  text += date_text(first) + " " + time_of_day_text(first);
  if (last > first) {
    text += " to ";
    // The second date is left out when both times fall on the same UT day.
    if (day_number(last) != day_number(first)) text += date_text(last) + " ";
    text += time_of_day_text(last);
  }
  text += " UT";
  const std::string coordinates =
      distinct(data, data.coordinates, [](const DriftPoint& p) { return p.coordinates; });
  if (!coordinates.empty()) text += "  ·  " + coordinates + " coordinates";
  return text;
}

std::string default_title(const DriftData& data) {
  const std::string stations = station_list(data);
  return stations.empty() ? "Ionospheric drift" : stations + " ionospheric drift";
}

void figure_heading(const DriftData& data, const FigureOptions& options, double text_scale) {
  plcol0(kInk);
  plschr(0.0, 1.35 * text_scale);
  const std::string shown = options.title.empty() ? default_title(data) : options.title;
  plmtex("t", 4.4, 0.5, 0.5, shown.c_str());
  plschr(0.0, text_scale);
  // The default title already names the stations, so they go into this line only when the user
  // gave a title.
  plmtex("t", 2.5, 0.5, 0.5, figure_subtitle(data, !options.title.empty()).c_str());
}

double panels_top(const SeriesSet& set) {
  return set.series.size() > 1 && legend_rows(set.series.size()) > 1 ? 0.905 : kTop;
}

void heading_and_legend(const DriftData& data, const SeriesSet& set, const FigureOptions& options,
                        double text_scale) {
  if (set.series.size() > 1) {
    std::vector<std::string> labels;
    for (const Series& s : set.series) labels.push_back(s.label);
    legend(labels, text_scale);
  }
  // The heading stays where it is over a lower top panel.
  PLFLT x0, x1, y0, y1;
  // plmtex measures from the edge of the current viewport. Raising the top to kTop for the heading
  // keeps its height when the panels start lower for a legend of two rows; afterwards the viewport
  // is put back.
  plgvpd(&x0, &x1, &y0, &y1);
  plvpor(x0, x1, y0, kTop);
  figure_heading(data, options, text_scale);
  plvpor(x0, x1, y0, y1);
}

std::string draw_drift_figure(const DriftData& data, const SeriesSet& set,
                              const FigureOptions& options) {
  Page page(options.format);
  const double scale = page.text_scale();
  double first = kInf;
  double last = -kInf;
  // All points are searched, because local time shifts each station by its own longitude and the
  // first in UT need not be the first shown.
  for (const DriftPoint& p : data.points) {
    const double t = shown_time(p, options.local_time);
    first = std::min(first, t);
    last = std::max(last, t);
  }
  const TimeAxis axis = time_axis(first, last);
  // The span of the data decides, not that of the axis.
  const bool banded = last - first > kBandSpanS;
  SeriesFigure figure(data, set, axis, options.local_time, banded, page);
  constexpr std::array<Panel, 4> kVelocities{{
      {kVx, false},
      {kVy, false},
      {kVz, false},
      {kVh, true},
  }};
  constexpr int kPanels = 5;
  for (int i = 0; i < 4; ++i) {
    panel_viewport(i, kPanels, panels_top(set));
    figure.velocity_panel(kVelocities[static_cast<std::size_t>(i)], scale);
    // The heading and legend need the top panel as the current viewport, so they are drawn before
    // the next panel replaces it.
    if (i == 0) heading_and_legend(data, set, options, scale);
  }
  panel_viewport(4, kPanels, panels_top(set));
  figure.azimuth_panel(scale);
  plcol0(kInk);
  // The bottom panel is still current, so these offsets count downwards from its lower edge.
  plmtex("b", 4.6, 0.5, 0.5, time_axis_label(options.local_time));
  plschr(0.0, 0.8 * scale);
  plmtex("b", 7.6, 1.0, 1.0,
         banded ? "line: median of each column; band: ± the median standard deviation; points: "
                  "medians, one per spot"
                : "points: medians; bars: ± one standard deviation");
  plschr(0.0, scale);
  return page.finish();
}

}  // namespace qorv::figure
