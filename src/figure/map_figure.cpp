// The map figure: days down the page, hours across.
#include "figure/map_figure.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "figure/drift_figure.h"
#include "figure/picture.h"

namespace qorv::figure {

namespace {

// Gathers the finite values of one quantity into cells, reduces each cell to one number and paints
// the cells panel by panel. The range of days and the height of a panel settle how many days share
// a row, which has to be known before a point gets its cell index. All series are reduced before
// anything is drawn, because they share one colour scale. The drawing then goes through panels,
// bottom texts and colour bar in that order, since each text is placed relative to the library's
// current viewport.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kColumns = 48;  // half hours
constexpr double kLeft = 0.12;
constexpr double kRight = 0.84;
constexpr double kTop = 0.925;
constexpr double kBottom = 0.07;
// Rows are at least this many points high.
constexpr double kRowPt = 1.5;
// The colour levels of the velocities (an even number: zero lies between two) and of the azimuth.
constexpr int kVelocityLevels = 24;
constexpr int kAzimuthLevels = 36;

// Brings an angle into 0 to below 360. fmod keeps the sign, so -90 becomes 270 by the added turn,
// and the outer fmod takes 360 back to 0.
double compass(double az) { return std::fmod(std::fmod(az, 360.0) + 360.0, 360.0); }

void azimuth_colours() {
  // Once round the hue circle: north and north again meet in the same colour.
  const std::array<PLFLT, 2> pos{0.0, 1.0};
  const std::array<PLFLT, 2> h{0.0, 360.0};
  const std::array<PLFLT, 2> l{0.55, 0.55};
  const std::array<PLFLT, 2> s{0.7, 0.7};
  plscmap1n(256);
  // The 0 selects hue, lightness and saturation instead of RGB. Only the hue runs, so no direction
  // looks brighter than another.
  plscmap1l(0, 2, pos.data(), h.data(), l.data(), s.data(), nullptr);
}

// One cell's value: the median of its values, the azimuth's circular mean.
double cell_value(std::vector<float>& values, bool azimuth) {
  // quartiles reorders `values`, which the caller refills for the next cell.
  if (!azimuth) return quartiles(values).median;
  double s = 0.0;
  double c = 0.0;
  for (float a : values) {
    s += std::sin(static_cast<double>(a) * kPi / 180.0);
    c += std::cos(static_cast<double>(a) * kPi / 180.0);
  }
  // Summing unit vectors avoids the jump at north: 350 and 10 degrees give 0, where their plain
  // mean would be 180. atan2 answers in -180 to 180, hence compass.
  return compass(std::atan2(s, c) * 180.0 / kPi);
}

struct Cell {
  std::size_t index;  // row * kColumns + column
  float value;
};

}  // namespace

// The list is taken by value because nth_element reorders it. For a 98th percentile of 37 the step
// is 10 and the result 40.
double map_limit(std::vector<float> magnitudes) {
  if (magnitudes.empty()) return 1.0;
  // Rounded down to an index: of 101 magnitudes it picks index 98, so a few outliers do not
  // stretch the scale.
  const auto k = static_cast<std::ptrdiff_t>(0.98 * static_cast<double>(magnitudes.size() - 1));
  std::nth_element(magnitudes.begin(), magnitudes.begin() + k, magnitudes.end());
  const double p98 = std::max(1.0, static_cast<double>(magnitudes[static_cast<std::size_t>(k)]));
  const double step = nice_step(p98, 4);
  // The small subtraction keeps a quotient that is whole but for rounding error from being raised
  // by one more step.
  return std::ceil(p98 / step - 1e-9) * step;
}

std::string draw_map_figure(const DriftData& data, const SeriesSet& set,
                            const FigureOptions& options) {
  const Quantity q = options.map_quantity;
  const bool azimuth = q == kAz;
  const bool local = options.local_time;
  long long first_day = std::numeric_limits<long long>::max();
  long long last_day = std::numeric_limits<long long>::min();
  for (const DriftPoint& p : data.points) {
    // floor, not a plain cast, so that times before 1970 fall on the day they belong to.
    const auto day = static_cast<long long>(std::floor(shown_time(p, local) / kSecondsPerDay));
    first_day = std::min(first_day, day);
    last_day = std::max(last_day, day);
  }
  const std::size_t panels = set.series.size();
  const double gap = 0.02;
  const double panel_height =
      (kTop - kBottom - gap * static_cast<double>(panels - 1)) / static_cast<double>(panels);
  const auto days = static_cast<std::size_t>(last_day - first_day + 1);
  // The page is 1000 points high. A single panel takes 0.855 of it, room for about 570 rows; 730
  // days then make 2 days per row and 365 rows.
  const auto most_rows =
      std::max<std::size_t>(1, static_cast<std::size_t>(panel_height * 1000.0 / kRowPt));
  const std::size_t days_per_row = (days + most_rows - 1) / most_rows;
  const std::size_t rows = (days + days_per_row - 1) / days_per_row;

  // Every series' cells, the same scale for all.
  std::vector<std::vector<Cell>> cells(panels);
  std::vector<float> magnitudes;
  for (std::size_t s = 0; s < panels; ++s) {
    std::vector<Cell> raw;
    for (std::size_t i = 0; i < data.points.size(); ++i) {
      const DriftPoint& p = data.points[i];
      if (set.of_point[i] != s || !std::isfinite(p.median[q])) continue;
      const double t = shown_time(p, local);
      const double day = std::floor(t / kSecondsPerDay);
      const auto row =
          static_cast<std::size_t>(static_cast<long long>(day) - first_day) / days_per_row;
      // 07:45 is 27900 s into its day, 15.5 half hours, so column 15. The min holds back a
      // quotient that rounding could lift to 48, which would land in the next row.
      const auto column =
          std::min(kColumns - 1, static_cast<std::size_t>((t - day * kSecondsPerDay) / 1800.0));
      raw.push_back({row * kColumns + column, p.median[q]});
    }
    // Brings the values of one cell together for the loop below, and leaves the cells in the row
    // and column order that the drawing needs to find runs.
    std::sort(raw.begin(), raw.end(),
              [](const Cell& a, const Cell& b) { return a.index < b.index; });
    std::vector<float> values;
    for (std::size_t i = 0; i < raw.size();) {
      std::size_t j = i;
      values.clear();
      while (j < raw.size() && raw[j].index == raw[i].index) values.push_back(raw[j++].value);
      const auto v = static_cast<float>(cell_value(values, azimuth));
      cells[s].push_back({raw[i].index, v});
      magnitudes.push_back(std::fabs(v));
      i = j;
    }
  }
  const double limit = azimuth ? 360.0 : map_limit(magnitudes);
  const double lo = azimuth ? 0.0 : -limit;
  const int levels = azimuth ? kAzimuthLevels : kVelocityLevels;

  // Has to come before the colour map and viewport calls, since it starts the library.
  Page page(options.format);
  const double scale = page.text_scale();
  const double line = page.line_scale();
  if (azimuth) {
    azimuth_colours();
  } else {
    velocity_colours();
  }
  // The rows' dates: calendar ticks over the days. A row is a whole day, so over a few days,
  // where the time axis would tick hours, the rows' midnights are the ticks, named by date.
  const double first_s = static_cast<double>(first_day) * kSecondsPerDay;
  // The range ends after the last row's last day, which may lie beyond the data when several days
  // share a row.
  TimeAxis dates =
      time_axis(first_s, first_s + static_cast<double>(rows * days_per_row) * kSecondsPerDay);
  if (std::any_of(dates.ticks_s.begin(), dates.ticks_s.end(),
                  [](double t) { return std::fmod(t, kSecondsPerDay) != 0.0; })) {
    std::vector<double> midnights;
    std::vector<std::string> labels;
    for (double t : dates.ticks_s) {
      if (std::fmod(t, kSecondsPerDay) != 0.0) continue;
      midnights.push_back(t);
      labels.push_back(date_text(t));
    }
    dates.ticks_s = std::move(midnights);
    dates.labels = std::move(labels);
  }
  for (std::size_t s = 0; s < panels; ++s) {
    const double top = kTop - static_cast<double>(s) * (panel_height + gap);
    plvpor(kLeft, kRight, top - panel_height, top);
    // The vertical range runs from `rows` down to 0, which puts the earliest day at the top.
    plwind(0.0, 24.0, static_cast<double>(rows), 0.0);
    // Runs of cells of one colour level in a row as one rectangle.
    const auto level_of = [&](float v) {
      const double f = (static_cast<double>(v) - lo) / (limit - lo);
      // A value at or beyond the limit is clamped to the outermost level. With a limit of 40 and
      // 24 levels, 0 gives level 12 and -0.1 gives level 11, so the sign always shows.
      return std::clamp(static_cast<int>(std::floor(f * levels)), 0, levels - 1);
    };
    const std::vector<Cell>& c = cells[s];
    for (std::size_t i = 0; i < c.size();) {
      const std::size_t row = c[i].index / kColumns;
      const std::size_t start = c[i].index % kColumns;
      const int level = level_of(c[i].value);
      std::size_t j = i + 1;
      // The row test is needed because indices run on across rows: 47 is the last cell of row 0
      // and 48 the first of row 1. A gap in the indices ends the run and stays white.
      while (j < c.size() && c[j].index == c[j - 1].index + 1 && c[j].index / kColumns == row &&
             level_of(c[j].value) == level) {
        ++j;
      }
      const double x0 = static_cast<double>(start) * 0.5;
      const double x1 = x0 + static_cast<double>(j - i) * 0.5;
      const double y0 = static_cast<double>(row);
      const std::array<PLFLT, 4> xs{x0, x1, x1, x0};
      const std::array<PLFLT, 4> ys{y0, y0, y0 + 1.0, y0 + 1.0};
      plcol1((level + 0.5) / levels);
      plfill(4, xs.data(), ys.data());
      i = j;
    }
    plcol0(kInk);
    plwidth(0.9 * line);
    plschr(0.0, scale);
    // Hours are ticked every 3 with a small tick at each hour, and numbered under the last panel
    // alone. The sides get no ticks here, as the dates follow below.
    plbox(s + 1 == panels ? "bcnst" : "bcst", 3.0, 3, "bc", 0.0, 0);
    // The dates at their rows on the left.
    const double row_s = static_cast<double>(days_per_row) * kSecondsPerDay;
    const double tick = 4.0 * world_per_point_x();
    for (std::size_t k = 0; k < dates.ticks_s.size(); ++k) {
      const double r = (dates.ticks_s[k] - first_s) / row_s;
      // The time axis pads its ends, so some ticks can lie outside the rows.
      if (r < 0.0 || r > static_cast<double>(rows)) continue;
      pljoin(0.0, r, tick, r);
      pljoin(24.0, r, 24.0 - tick, r);
      // Text positions count from the bottom of the panel while `r` counts from the top, hence the
      // 1 minus.
      plmtex("lv", 0.7, 1.0 - r / static_cast<double>(rows), 1.0, dates.labels[k].c_str());
    }
    std::string label = set.series[s].label;
    if (days_per_row > 1) label += "  ·  one row every " + std::to_string(days_per_row) + " days";
    plmtex("t", 1.1, 0.0, 0.0, label.c_str());
    if (s == 0) {
      plmtex("t", 1.1, 1.0, 1.0, quantity_label(q));
      figure_heading(data, options, scale);
    }
  }
  // Placed under the last panel, whose viewport is still current; colour_bar sets its own, so it
  // has to come after these texts.
  plmtex("b", 3.0, 0.5, 0.5, hour_axis_label(local).c_str());
  plschr(0.0, 0.8 * scale);
  plmtex("b", 5.8, 1.0, 1.0,
         azimuth ? "each cell: the circular mean of its azimuths; white: no value"
                 : "each cell: the median of its values; white: no value");
  // The tick distance comes from the full range: for a limit of 40, a span of 80 in about 6 parts
  // gives 20.
  colour_bar(0.88, 0.905, kBottom + 0.1 * (kTop - kBottom), kTop - 0.1 * (kTop - kBottom), lo,
             limit, levels, azimuth ? 90.0 : nice_step(2.0 * limit, 6), quantity_label(q), scale,
             line);
  return page.finish();
}

}  // namespace qorv::figure
