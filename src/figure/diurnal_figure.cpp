// The diurnal figure: half-hour statistics over all days.
#include "figure/diurnal_figure.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "figure/drift_figure.h"

namespace qorv::figure {

namespace {

// Folds each series' points from all days onto one 24-hour axis and draws the result.
// diurnal_series sorts the values into half hours and reduces them to quartiles and a count of
// days; draw_diurnal_figure does this for every series first, since the series share each panel's
// scale. A panel is then built in a fixed order: viewport, frame (which sets the window), and the
// curves in its coordinates. A half hour whose median is not finite leaves a gap.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

constexpr double kLeft = 0.105;
constexpr double kRight = 0.955;

// Five panels of the quantities, then the thin one of the days; 0 at the top.
void viewport(int index, double top) {
  const double bottom = 0.075;
  const double gap = 0.012;
  const double days_height = 0.07;
  // Five gaps, as one also separates the fifth panel from the strip of days. With top = 0.9 each
  // panel is (0.9 - 0.075 - 0.07 - 0.06) / 5 = 0.139 high.
  const double height = (top - bottom - days_height - 5 * gap) / 5;
  if (index == 5) {
    plvpor(kLeft, kRight, bottom, bottom + days_height);
    return;
  }
  const double panel_top = top - index * (height + gap);
  plvpor(kLeft, kRight, panel_top - height, panel_top);
}

// The azimuths' quartiles about their circular mean, the median taken into 0..360.
Quartiles azimuth_quartiles(std::vector<float>& values) {
  double s = 0.0;
  double c = 0.0;
  for (float a : values) {
    s += std::sin(static_cast<double>(a) * kPi / 180.0);
    c += std::cos(static_cast<double>(a) * kPi / 180.0);
  }
  const double mean = std::atan2(s, c) * 180.0 / kPi;
  for (float& a : values) {
    // fmod keeps the sign of its first operand, so both corrections are needed to bring the
    // difference into -180..180. The values then lie unbroken around the mean, and sorting them
    // makes sense across north.
    double d = std::fmod(static_cast<double>(a) - mean, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    a = static_cast<float>(mean + d);
  }
  Quartiles q = quartiles(values);
  // All three move by the same whole turns, so their order and spacing survive. 340, 350 and 10
  // become -20, -10 and 10; the median -10 gives a shift of -360 and ends as 350. The outer
  // quartiles may therefore lie outside 0..360.
  const double shift = std::floor(q.median / 360.0) * 360.0;
  return {q.lower - shift, q.median - shift, q.upper - shift};
}

void frame(double lo, double hi, bool labelled, double ytick, PLINT ysub, double line_scale) {
  // The window comes first because plbox places its ticks in window coordinates. The grid is drawn
  // before the frame, so the axes lie over it.
  plwind(0.0, 24.0, lo, hi);
  plcol0(kGrid);
  plwidth(0.6 * line_scale);
  plbox("g", 3.0, 0, "g", ytick, 0);
  plcol0(kInk);
  plwidth(0.9 * line_scale);
  plbox(labelled ? "bcnst" : "bcst", 3.0, 3, "bcnstv", ytick, ysub);
}

}  // namespace

DiurnalSeries diurnal_series(const DriftData& data, const SeriesSet& set, std::size_t series,
                             bool local_time) {
  DiurnalSeries out;
  std::array<std::array<std::vector<float>, kHalfHours>, kQuantities> values;
  std::array<long long, kHalfHours> last_day{};
  last_day.fill(std::numeric_limits<long long>::min());
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    if (set.of_point[i] != series) continue;
    const DriftPoint& p = data.points[i];
    const double t = shown_time(p, local_time);
    // floor, not truncation, keeps times before the epoch in the right half hour: t = -3600 gives
    // day -1, 82800 seconds into it, and half hour 46.
    const double day = std::floor(t / kSecondsPerDay);
    // Rounding can make the remainder a full 86400, which would give index 48; min keeps it in the
    // last half hour.
    const auto h =
        std::min(kHalfHours - 1, static_cast<std::size_t>((t - day * kSecondsPerDay) / 1800.0));
    bool any = false;
    for (std::size_t q = 0; q < kQuantities; ++q) {
      // Each quantity is tested by itself, so a point may count for some and not others; one with
      // no finite value adds no day.
      if (!std::isfinite(p.median[q])) continue;
      values[q][h].push_back(p.median[q]);
      any = true;
    }
    const auto d = static_cast<long long>(day);
    // The points of a series come in time order (one station: one longitude), so a day met
    // again in a half hour is the one met last.
    if (any && last_day[h] != d) {
      last_day[h] = d;
      ++out.days[h];
    }
  }
  for (std::size_t q = 0; q < kQuantities; ++q) {
    for (std::size_t h = 0; h < kHalfHours; ++h) {
      // The azimuth needs its circular form, which would take a mean direction from no values at
      // all, so an empty half hour is answered with NaN here.
      out.values[q][h] = q == kAz ? (values[q][h].empty() ? Quartiles{kNan, kNan, kNan}
                                                          : azimuth_quartiles(values[q][h]))
                                  : quartiles(values[q][h]);
    }
  }
  return out;
}

std::string draw_diurnal_figure(const DriftData& data, const SeriesSet& set,
                                const FigureOptions& options) {
  std::vector<DiurnalSeries> stats;
  for (std::size_t s = 0; s < set.series.size(); ++s) {
    stats.push_back(diurnal_series(data, set, s, options.local_time));
  }
  Page page(options.format);
  const double scale = page.text_scale();
  const double line = page.line_scale();
  constexpr std::array<Quantity, 5> kPanels{kVx, kVy, kVz, kVh, kAz};
  for (std::size_t i = 0; i < kPanels.size(); ++i) {
    const Quantity q = kPanels[i];
    // The bounds start inverted; if no finite median turns up they stay so, and the lo <= hi test
    // below falls back to -1..1.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const DiurnalSeries& s : stats) {
      for (const Quartiles& v : s.values[q]) {
        if (!std::isfinite(v.median)) continue;
        lo = std::min(lo, v.lower);
        hi = std::max(hi, v.upper);
      }
    }
    if (q == kAz) {
      // The full circle is always shown, widened when a quartile reaches past either end.
      lo = std::min(0.0, std::isfinite(lo) ? lo : 0.0);
      hi = std::max(360.0, std::isfinite(hi) ? hi : 360.0);
    } else if (!(lo <= hi)) {
      lo = -1.0;
      hi = 1.0;
    }
    if (q == kVh) lo = std::min(lo, 0.0);
    // A flat range would give a window of no height: values all at 12 are shown on 11..13.
    if (hi - lo < 1e-9) {
      lo -= 1.0;
      hi += 1.0;
    }
    if (q != kAz) {
      const double margin = 0.06 * (hi - lo);
      hi += margin;
      // The lower margin is left out for kVh when its scale starts at 0, so that zero stays on the
      // panel's edge.
      if (q != kVh || lo < 0.0) lo -= margin;
    }
    viewport(static_cast<int>(i), panels_top(set));
    frame(lo, hi, false, q == kAz ? 90.0 : 0.0, q == kAz ? 3 : 0, line);
    if (q != kAz && lo < 0.0 && hi > 0.0) {
      plcol0(kZero);
      plwidth(0.7 * line);
      pllsty(2);
      pljoin(0.0, 0.0, 24.0, 0.0);
      pllsty(1);
    }
    // The bands first, then the medians over them.
    for (std::size_t s = 0; s < stats.size(); ++s) {
      std::vector<PLFLT> x, upper, lower;
      const auto flush = [&] {
        // The polygon runs along the upper quartiles and back along the lower ones: three half
        // hours give six corners. A single half hour has no width and gets no band.
        if (x.size() >= 2) {
          std::vector<PLFLT> ox(x), oy(upper);
          ox.insert(ox.end(), x.rbegin(), x.rend());
          oy.insert(oy.end(), lower.rbegin(), lower.rend());
          plcol0(series_shade(s));
          plfill(static_cast<PLINT>(ox.size()), ox.data(), oy.data());
        }
        x.clear();
        upper.clear();
        lower.clear();
      };
      double last = std::numeric_limits<double>::quiet_NaN();
      for (std::size_t h = 0; h < kHalfHours; ++h) {
        const Quartiles& v = stats[s].values[q][h];
        // A gap, or the azimuth's turn past north, breaks the band.
        if (!std::isfinite(v.median) || (q == kAz && std::fabs(v.median - last) > 180.0)) flush();
        last = v.median;
        if (!std::isfinite(v.median)) continue;
        // Values sit at the middle of their half hour: 0.25 for the first, 23.75 for the last.
        x.push_back((static_cast<double>(h) + 0.5) * 0.5);
        upper.push_back(std::min(v.upper, hi));
        lower.push_back(std::max(v.lower, lo));
      }
      flush();
    }
    for (std::size_t s = 0; s < stats.size(); ++s) {
      std::vector<PLFLT> x, y;
      const auto flush = [&] {
        plcol0(series_colour(s));
        plwidth(0.9 * line);
        // A half hour alone between gaps gets no line, but its square still shows it.
        if (x.size() >= 2) plline(static_cast<PLINT>(x.size()), x.data(), y.data());
        squares(x, y, series_colour(s), kPointPt, page);
        x.clear();
        y.clear();
      };
      for (std::size_t h = 0; h < kHalfHours; ++h) {
        const Quartiles& v = stats[s].values[q][h];
        // A gap, or the azimuth's turn past north, breaks the line.
        if (!std::isfinite(v.median) ||
            (q == kAz && !y.empty() && std::fabs(v.median - y.back()) > 180.0)) {
          flush();
        }
        if (!std::isfinite(v.median)) continue;
        x.push_back((static_cast<double>(h) + 0.5) * 0.5);
        y.push_back(v.median);
      }
      flush();
    }
    plcol0(kInk);
    plschr(0.0, scale);
    plmtex("l", 4.2, 0.5, 0.5, quantity_label(q));
    if (i == 0) heading_and_legend(data, set, options, scale);
  }
  // The days behind each half hour.
  int most = 1;
  for (const DiurnalSeries& s : stats) {
    for (int d : s.days) most = std::max(most, d);
  }
  viewport(5, panels_top(set));
  const double top = most * 1.15;
  frame(0.0, top, true, nice_step(top, 3), 0, line);
  for (std::size_t s = 0; s < stats.size(); ++s) {
    std::vector<PLFLT> x, y;
    for (std::size_t h = 0; h < kHalfHours; ++h) {
      // Two points at the same height, at the start and end of the half hour, turn the counts into
      // steps: h = 3 spans 1.5 to 2.0.
      x.push_back(static_cast<double>(h) * 0.5);
      y.push_back(stats[s].days[h]);
      x.push_back(static_cast<double>(h + 1) * 0.5);
      y.push_back(stats[s].days[h]);
    }
    plcol0(series_colour(s));
    plwidth(1.0 * line);
    plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  }
  plcol0(kInk);
  plschr(0.0, scale);
  plmtex("l", 4.2, 0.5, 0.5, "Days");
  plmtex("b", 3.0, 0.5, 0.5, hour_axis_label(options.local_time).c_str());
  plschr(0.0, 0.8 * scale);
  plmtex("b", 5.6, 1.0, 1.0,
         "each half hour over all days: line and points the median, band the quartiles");
  plschr(0.0, scale);
  return page.finish();
}

}  // namespace qorv::figure
