// The drift figure drawn with PLplot: five panels over one UT axis, written to memory.
#include "figure/drift_figure.h"

#include <plplot.h>
#include <stdio.h>  // open_memstream

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>

#include "util/calendar.h"

namespace qorv::figure {

namespace {

constexpr double kSecondsPerDay = 86400.0;

long long day_number(double time_s) {
  return static_cast<long long>(std::floor(time_s / kSecondsPerDay));
}

// The distinct values of `field` over the records, in order of first appearance, joined.
template <typename Field>
std::string distinct(std::span<const DvlRecord> records, Field field, std::string_view separator) {
  std::vector<std::string> seen;
  for (const auto& r : records) {
    std::string value = field(r);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    if (value.empty() || std::find(seen.begin(), seen.end(), value) != seen.end()) continue;
    seen.push_back(std::move(value));
  }
  std::string text;
  for (const auto& s : seen) {
    if (!text.empty()) text += separator;
    text += s;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

// The colours of PLplot's map 0 as this figure sets them.
enum Colour : PLINT {
  kBackground = 0,
  kInk = 1,       // frames, labels, text
  kGrid = 2,      // grid lines
  kZero = 3,      // the zero line of a velocity
  kPoint = 4,     // the medians
  kErrorBar = 5,  // their deviations
  kAzimuth = 6,   // the azimuth points
};
struct Rgb {
  PLINT r, g, b;
};
constexpr std::array<Rgb, 7> kPalette{{
    {255, 255, 255},
    {20, 20, 20},
    {222, 222, 222},
    {140, 140, 140},
    {31, 91, 168},
    {118, 158, 210},
    {178, 34, 34},
}};

struct PageSize {
  PLINT width;
  PLINT height;
  const char* device;
};
// PNG in pixels, readable when shown 1600 pixels wide; SVG and PDF in points, a tall page that a
// viewer or a slide scales as it needs.
PageSize page_size(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return {1600, 2000, "pngcairo"};
    case PictureFormat::kSvg:
      return {800, 1000, "svgcairo"};
    case PictureFormat::kPdf:
      return {800, 1000, "pdfcairo"};
  }
  return {800, 1000, "svgcairo"};
}

int report_library_exit(PLCHAR_VECTOR message) {
  std::fflush(stdout);
  std::fprintf(stderr, "qorv-plot: internal error: the plotting library stopped: %s\n", message);
  return 70;
}
void report_library_problem(PLCHAR_VECTOR message) {
  std::fprintf(stderr, "qorv-plot: plotting library: %s\n", message);
}

// The quantity a velocity panel shows: the median of each record and its deviation.
struct PanelSpec {
  const char* label;
  DvlStatistic DvlRecord::*statistic;
  bool from_zero;  // the range starts at 0 (a speed)
};

// The half length of a record's error bar: its deviation, none when that is not finite.
double half_bar(const DvlStatistic& s) {
  return std::isfinite(s.deviation) ? std::fabs(s.deviation) : 0.0;
}

// The value range of the panel's points and bars, widened a little; [-1, 1] when nothing is
// finite.
void panel_range(std::span<const DvlRecord> records, const PanelSpec& panel, double& lo,
                 double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (const auto& r : records) {
    const DvlStatistic& s = r.*panel.statistic;
    if (!std::isfinite(s.median)) continue;
    const double d = half_bar(s);
    lo = std::min(lo, s.median - d);
    hi = std::max(hi, s.median + d);
  }
  if (!(lo <= hi)) {
    lo = -1.0;
    hi = 1.0;
  }
  if (panel.from_zero) lo = std::min(lo, 0.0);
  if (hi - lo < 1e-9) {
    lo -= 1.0;
    hi += 1.0;
  }
  const double margin = 0.06 * (hi - lo);
  hi += margin;
  if (!panel.from_zero || lo < 0.0) lo -= margin;
}

class Figure {
 public:
  Figure(std::span<const DvlRecord> records, const TimeAxis& axis, double character_scale,
         double line_scale)
      : records_(records), axis_(axis), scale_(character_scale), line_scale_(line_scale) {}

  // Panel `index` of `count`, 0 at the top.
  void viewport(int index, int count) const {
    const double top = 0.935;
    const double bottom = 0.085;
    const double gap = 0.012;
    const double height = (top - bottom - gap * (count - 1)) / count;
    const double panel_top = top - index * (height + gap);
    plvpor(0.105, 0.955, panel_top - height, panel_top);
  }

  void frame(double lo, double hi, bool bottom, double ytick, PLINT ysub) const {
    plwind(axis_.first_s, axis_.last_s, lo, hi);
    plcol0(kGrid);
    plwidth(0.6 * line_scale_);
    plbox("g", axis_.tick_s, 0, "g", ytick, 0);
    plcol0(kInk);
    plwidth(0.9 * line_scale_);
    plbox(bottom ? "bcnstd" : "bcstd", axis_.tick_s, axis_.minor_ticks, "bcnstv", ytick, ysub);
  }

  // A velocity panel: above the azimuth panel, its time axis unlabelled.
  void velocity_panel(const PanelSpec& panel) {
    double lo = 0.0;
    double hi = 0.0;
    panel_range(records_, panel, lo, hi);
    frame(lo, hi, false, 0.0, 0);
    if (lo < 0.0 && hi > 0.0) {
      plcol0(kZero);
      plwidth(0.7 * line_scale_);
      pllsty(2);
      const std::array<PLFLT, 2> x{axis_.first_s, axis_.last_s};
      const std::array<PLFLT, 2> y{0.0, 0.0};
      plline(2, x.data(), y.data());
      pllsty(1);
    }
    std::vector<PLFLT> x, y, y_lo, y_hi;
    for (const auto& r : records_) {
      const DvlStatistic& s = r.*panel.statistic;
      if (!std::isfinite(s.median)) continue;
      x.push_back(r.time_s);
      y.push_back(s.median);
      const double d = half_bar(s);
      y_lo.push_back(s.median - d);
      y_hi.push_back(s.median + d);
    }
    const auto n = static_cast<PLINT>(x.size());
    if (n > 0) {
      plcol0(kErrorBar);
      plwidth(0.8 * line_scale_);
      plsmin(0.0, 0.0);  // bars without serifs: many of them stand side by side
      plerry(n, x.data(), y_lo.data(), y_hi.data());
    }
    points(x, y, kPoint);
    plcol0(kInk);
    plmtex("l", 4.2, 0.5, 0.5, panel.label);
  }

  // The azimuth panel: the bottom one, with the time axis's labels.
  void azimuth_panel() {
    frame(0.0, 360.0, true, 90.0, 3);
    std::vector<PLFLT> x, y;
    for (const auto& r : records_) {
      if (!std::isfinite(r.az.median)) continue;
      x.push_back(r.time_s);
      y.push_back(std::fmod(std::fmod(r.az.median, 360.0) + 360.0, 360.0));
    }
    points(x, y, kAzimuth);
    plcol0(kInk);
    plmtex("l", 4.2, 0.5, 0.5, "Azimuth (°)");
    // The compass points beside their degrees.
    constexpr std::array<const char*, 5> kCompass{"N", "E", "S", "W", "N"};
    for (std::size_t k = 0; k < kCompass.size(); ++k) {
      plmtex("rv", 0.8, static_cast<double>(k) / 4.0, 0.0, kCompass[k]);
    }
  }

  // The hours are the labels of the bottom frame; the dates go under them where days change.
  void time_labels() const {
    plcol0(kInk);
    const double span = axis_.last_s - axis_.first_s;
    for (double t : axis_.date_labels_s) {
      const double pos = (t - axis_.first_s) / span;
      plmtex("b", 2.9, pos, pos < 0.02 ? 0.0 : 0.5, date_text(t).c_str());
    }
    plmtex("b", 4.6, 0.5, 0.5, "Universal time (UT)");
    plschr(0.0, 0.8 * scale_);
    plmtex("b", 7.6, 1.0, 1.0, "points: medians; bars: ± one standard deviation");
    plschr(0.0, scale_);
  }

 private:
  void points(const std::vector<PLFLT>& x, const std::vector<PLFLT>& y, Colour colour) const {
    if (x.empty()) return;
    plcol0(colour);
    plschr(0.0, 0.5 * scale_);
    plstring(static_cast<PLINT>(x.size()), x.data(), y.data(), "●");
    plschr(0.0, scale_);
  }

  std::span<const DvlRecord> records_;
  TimeAxis axis_;
  double scale_;
  double line_scale_;
};

}  // namespace

std::optional<PictureFormat> picture_format(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  const std::size_t slash = file_name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::nullopt;
  }
  std::string extension(file_name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "svg") return PictureFormat::kSvg;
  if (extension == "png") return PictureFormat::kPng;
  if (extension == "pdf") return PictureFormat::kPdf;
  return std::nullopt;
}

TimeAxis time_axis(double first_record_s, double last_record_s) {
  // Labelled tick spacings on whole minutes, hours and days, with their minor intervals.
  struct Step {
    double seconds;
    int minor;
  };
  constexpr std::array<Step, 19> kSteps{{{300, 5},
                                         {600, 2},
                                         {900, 3},
                                         {1800, 3},
                                         {3600, 4},
                                         {7200, 4},
                                         {10800, 3},
                                         {21600, 6},
                                         {43200, 4},
                                         {86400, 4},
                                         {172800, 2},
                                         {604800, 7},
                                         {2419200, 4},
                                         {7257600, 3},
                                         {31449600, 4},
                                         {62899200, 2},
                                         {157248000, 5},
                                         {314496000, 2},
                                         {3144960000, 10}}};
  TimeAxis axis;
  const double span = last_record_s - first_record_s;
  const double pad = std::max(0.03 * span, 300.0);
  axis.first_s = first_record_s - pad;
  axis.last_s = last_record_s + pad;
  if (axis.last_s - axis.first_s < 3600.0) {
    const double middle = 0.5 * (first_record_s + last_record_s);
    axis.first_s = middle - 1800.0;
    axis.last_s = middle + 1800.0;
  }
  axis.tick_s = kSteps.back().seconds;
  axis.minor_ticks = kSteps.back().minor;
  for (const Step& step : kSteps) {
    if ((axis.last_s - axis.first_s) / step.seconds <= 10.0) {
      axis.tick_s = step.seconds;
      axis.minor_ticks = step.minor;
      break;
    }
  }
  // The ends on minor ticks, so the frame starts and ends on a whole minute, hour or day.
  const double minor_s = axis.tick_s / axis.minor_ticks;
  axis.first_s = std::floor(axis.first_s / minor_s) * minor_s;
  axis.last_s = std::ceil(axis.last_s / minor_s) * minor_s;
  if (axis.tick_s >= kSecondsPerDay) {
    axis.tick_format = axis.tick_s < 7257600 ? "%Y-%m-%d" : axis.tick_s < 31449600 ? "%Y-%m" : "%Y";
    return axis;
  }
  axis.date_labels_s.push_back(axis.first_s);
  const double min_gap = 0.12 * (axis.last_s - axis.first_s);
  for (long long day = day_number(axis.first_s) + 1;
       static_cast<double>(day) * kSecondsPerDay <= axis.last_s; ++day) {
    const double midnight = static_cast<double>(day) * kSecondsPerDay;
    // A midnight close to the left end takes the place of the left end's label.
    if (midnight - axis.date_labels_s.back() < min_gap && axis.date_labels_s.size() == 1) {
      axis.date_labels_s.back() = midnight;
      continue;
    }
    if (midnight - axis.date_labels_s.back() < min_gap) continue;
    axis.date_labels_s.push_back(midnight);
  }
  return axis;
}

std::string date_text(double time_s) { return util::iso8601_utc(time_s).substr(0, 10); }

std::string time_of_day_text(double time_s) { return util::iso8601_utc(time_s).substr(11, 5); }

std::string figure_subtitle(std::span<const DvlRecord> records, bool with_station) {
  const double first = records.front().time_s;
  const double last = records.back().time_s;
  const std::string stations = distinct(
      records, [](const DvlRecord& r) { return r.station; }, ", ");
  std::string text;
  if (with_station && !stations.empty()) {
    text =
        (stations.find(',') == std::string::npos ? "station " : "stations ") + stations + "  ·  ";
  }
  text += date_text(first) + " " + time_of_day_text(first);
  if (last > first) {
    text += " to ";
    if (day_number(last) != day_number(first)) text += date_text(last) + " ";
    text += time_of_day_text(last);
  }
  text += " UT";
  const std::string coordinates = distinct(
      records, [](const DvlRecord& r) { return r.coordinates; }, ", ");
  if (!coordinates.empty()) text += "  ·  " + coordinates + " coordinates";
  return text;
}

std::string default_title(std::span<const DvlRecord> records) {
  const std::string stations = distinct(
      records, [](const DvlRecord& r) { return r.station; }, ", ");
  return stations.empty() ? "Ionospheric drift" : stations + " ionospheric drift";
}

std::string draw_drift_figure(std::span<const DvlRecord> records, PictureFormat format,
                              std::string_view title) {
  const PageSize page = page_size(format);
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&buffer, &length);
  if (memory == nullptr) throw std::bad_alloc();
  // The library closes the stream when the drawing ends; the bytes then stay in `buffer`.

  plsexit(report_library_exit);
  plsabort(report_library_problem);
  plsdev(page.device);
  plsfile(memory);
  plspage(0.0, 0.0, page.width, page.height, 0, 0);
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    plscol0(static_cast<PLINT>(i), kPalette[i].r, kPalette[i].g, kPalette[i].b);
  }
  plscolbg(kPalette[kBackground].r, kPalette[kBackground].g, kPalette[kBackground].b);
  plinit();
  pladv(0);
  // Text sizes relative to the page; line widths in the device's units (pixels or points).
  const double scale = 0.6;
  const double line_scale = static_cast<double>(page.width) / 800.0;
  plschr(0.0, scale);
  plsmaj(0.0, scale);
  plsmin(0.0, scale);
  const TimeAxis axis = time_axis(records.front().time_s, records.back().time_s);
  pltimefmt(axis.tick_format.c_str());
  Figure figure(records, axis, scale, line_scale);
  const std::array<PanelSpec, 4> velocities{{
      {"Vx North (m/s)", &DvlRecord::vx, false},
      {"Vy East (m/s)", &DvlRecord::vy, false},
      {"Vz Up (m/s)", &DvlRecord::vz, false},
      {"Speed Vh (m/s)", &DvlRecord::vh, true},
  }};
  constexpr int kPanels = 5;
  for (int i = 0; i < 4; ++i) {
    figure.viewport(i, kPanels);
    figure.velocity_panel(velocities[static_cast<std::size_t>(i)]);
    if (i == 0) {
      plcol0(kInk);
      plschr(0.0, 1.35 * scale);
      const std::string shown = title.empty() ? default_title(records) : std::string(title);
      plmtex("t", 2.7, 0.5, 0.5, shown.c_str());
      plschr(0.0, scale);
      plmtex("t", 1.1, 0.5, 0.5, figure_subtitle(records, !title.empty()).c_str());
    }
  }
  figure.viewport(4, kPanels);
  figure.azimuth_panel();
  figure.time_labels();
  plend();

  std::string bytes(buffer != nullptr ? buffer : "", length);
  std::free(buffer);
  return bytes;
}

}  // namespace qorv::figure
