// The page, colours, axes and marks every figure draws with.
#include "figure/picture.h"

#include <plplot.h>
#include <stdio.h>  // open_memstream

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "util/calendar.h"
#include "util/message_text.h"

namespace qorv::figure {

namespace {

// Wraps the plotting library for the figures: a Page draws into memory and hands out the finished
// bytes, and free functions add axes, marks, legend and colours to it. The library keeps one
// global state, so a Page has to exist before they draw, and the helpers that measure in points
// need the viewport and window set first. time_axis plans ticks and labels without drawing;
// time_frame draws that plan. The rest is plain arithmetic: rounded steps, quartiles and the text
// of dates.
constexpr double kSecondsPerDay = 86400.0;
constexpr double kPageWidthPt = 800.0;
constexpr double kPageHeightPt = 1000.0;

// floor puts one second before 1970 on day -1, where a cast would give day 0.
long long day_number(double time_s) {
  return static_cast<long long>(std::floor(time_s / kSecondsPerDay));
}

double midnight_of(long long year, unsigned month, unsigned day) {
  return static_cast<double>(util::days_from_civil(year, month, day)) * kSecondsPerDay;
}

// The library's message on one line: without its own line ends, the rest escaped.
std::string library_text(PLCHAR_VECTOR message) {
  // A null message is taken as empty text, since a string_view cannot be built from null.
  std::string_view text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return util::escaped(text);
}

// Handler for a fatal library error; the number it returns is the status the program exits with.
// Standard output is flushed first, so that text already printed comes before the message.
int report_library_exit(PLCHAR_VECTOR message) {
  std::fflush(stdout);
  std::fprintf(stderr, "qorv-plot: internal error: the plotting library stopped: %s\n",
               library_text(message).c_str());
  return 70;
}
// Handler for an error after which the library carries on: it reports and returns.
void report_library_problem(PLCHAR_VECTOR message) {
  std::fprintf(stderr, "qorv-plot: plotting library: %s\n", library_text(message).c_str());
}

// The fixed colours of map 0, before the series colours.
constexpr std::array<Rgb, 4> kFixed{{
    {255, 255, 255},
    {20, 20, 20},
    {222, 222, 222},
    {140, 140, 140},
}};

struct PageSize {
  PLINT width;
  PLINT height;
};
// PNG in pixels, readable when shown 1600 pixels wide; SVG and PDF in points, a tall page that a
// viewer or a slide scales as it needs.
PageSize page_size(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return {1600, 2000};
    case PictureFormat::kSvg:
    case PictureFormat::kPdf:
      return {800, 1000};
  }
  return {800, 1000};
}

const char* device_of(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return "pngcairo";
    case PictureFormat::kPdf:
      return "pdfcairo";
    case PictureFormat::kSvg:
      return "svg";
  }
  return "svg";
}

// The calendar ticks of one step between first and last.
enum class Unit { kSeconds, kDays, kMonthDays, kMonths, kYears };
struct Step {
  Unit unit;
  long long size;  // seconds, days, months or years
};

// The ticks of one step that lie within first..last, in rising order. Seconds and days are spaced
// evenly, counted from 1970; the other units walk through the calendar month by month, as months
// and years differ in length.
std::vector<double> ticks_of(const Step& step, double first, double last) {
  std::vector<double> ticks;
  // Far more ticks than the axis can hold are not made: the step is too small for the span.
  constexpr std::size_t kMost = 2000;
  switch (step.unit) {
    case Unit::kSeconds:
    case Unit::kDays: {
      const double s = step.unit == Unit::kSeconds
                           ? static_cast<double>(step.size)
                           : static_cast<double>(step.size) * kSecondsPerDay;
      // Starts at the first multiple not before `first`: with a step of 3600 and a first time of
      // 5000 that is 7200.
      for (double t = std::ceil(first / s) * s; t <= last && ticks.size() < kMost; t += s) {
        ticks.push_back(t);
      }
      break;
    }
    case Unit::kMonthDays:
    case Unit::kMonths:
    case Unit::kYears: {
      const util::CivilDate start = util::civil_from_days(day_number(first));
      long long year = start.year;
      unsigned month = start.month;
      if (step.unit == Unit::kYears) {
        // Down to a multiple of the step, 2023 to 2020 for a step of 10. The added step keeps the
        // remainder from being negative for years below 0.
        year -= ((year % step.size) + step.size) % step.size;
        month = 1;
      } else if (step.unit == Unit::kMonths) {
        // Counted from January, so a step of 3 takes August back to July and the ticks stay on
        // quarters.
        month -= static_cast<unsigned>((month - 1) % static_cast<unsigned>(step.size));
      }
      while (ticks.size() < kMost) {
        if (step.unit == Unit::kMonthDays) {
          // The bound leaves out a tick on the 31st, too close to the next 1st: a step of 5 gives
          // 1, 6, 11, 16, 21, 26 and a step of 10 gives 1, 11, 21. All of these days exist in
          // February too.
          for (long long d = 1; d + step.size <= 32; d += step.size) {
            const double t = midnight_of(year, month, static_cast<unsigned>(d));
            if (t >= first && t <= last) ticks.push_back(t);
          }
        } else {
          const double t = midnight_of(year, month, 1);
          // The walk starts at or before `first`, so early ticks can fall outside and are dropped
          // here.
          if (t >= first && t <= last) ticks.push_back(t);
        }
        const double month_start = midnight_of(year, month, 1);
        if (month_start > last) break;
        const long long months = step.unit == Unit::kYears    ? 12 * step.size
                                 : step.unit == Unit::kMonths ? step.size
                                                              : 1;
        // Months counted from 0 make the carry into the next year plain division: November 2024
        // plus 3 is 24301, which is year 2025 and remainder 1, February.
        const long long index = year * 12 + (month - 1) + months;
        year = index / 12;
        month = static_cast<unsigned>(index % 12) + 1;
      }
      break;
    }
  }
  return ticks;
}

std::string tick_label(const Step& step, double t) {
  switch (step.unit) {
    case Unit::kSeconds:
      return time_of_day_text(t);
    case Unit::kDays:
    case Unit::kMonthDays:
      return date_text(t);
    case Unit::kMonths:
      return date_text(t).substr(0, 7);
    case Unit::kYears:
      return date_text(t).substr(0, 4);
  }
  return {};
}

}  // namespace

// The format by the file name's ending, in any case of letters. A dot before the last slash
// belongs to a folder, so "out.d/figure" has no ending and gives nothing.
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

// Must run before plinit, which opens the device named here. The stream writes to `buffer` and
// `length` through their addresses, so both have to outlive it, and they are up to date only after
// a flush or close. The caller frees the buffer.
void start_drawing_in_memory(PictureFormat format, char*& buffer, std::size_t& length) {
  std::FILE* memory = open_memstream(&buffer, &length);
  if (memory == nullptr) throw std::bad_alloc();
  plsexit(report_library_exit);
  plsabort(report_library_problem);
  plsdev(device_of(format));
  plsfile(memory);
}

// Sets page size and colours before plinit, so that the device starts with them, and text and tick
// sizes after it.
Page::Page(PictureFormat format) {
  const PageSize page = page_size(format);
  // The library closes the stream when the drawing ends; the bytes then stay in `buffer_`.
  start_drawing_in_memory(format, buffer_, length_);
  plspage(0.0, 0.0, page.width, page.height, 0, 0);
  // The size of the map comes first, as colours beyond it could not be set. The shades are the
  // last block, one for each series colour.
  plscmap0n(kFirstShade + static_cast<PLINT>(kSeriesColours.size()));
  for (std::size_t i = 0; i < kFixed.size(); ++i) {
    plscol0(static_cast<PLINT>(i), kFixed[i].r, kFixed[i].g, kFixed[i].b);
  }
  for (std::size_t i = 0; i < kSeriesColours.size(); ++i) {
    const Rgb& c = kSeriesColours[i];
    plscol0a(series_colour(i), c.r, c.g, c.b, 1.0);
    // The same colour mostly transparent, so that what lies below a shaded area shows through.
    plscol0a(series_shade(i), c.r, c.g, c.b, 0.35);
  }
  plscolbg(kFixed[kBackground].r, kFixed[kBackground].g, kFixed[kBackground].b);
  plinit();
  open_ = true;
  pladv(0);
  // 2 for a PNG, 1600 pixels for 800 points, and 1 for the formats measured in points.
  line_scale_ = static_cast<double>(page.width) / kPageWidthPt;
  round_caps_ = format != PictureFormat::kSvg;
  plschr(0.0, text_scale());
  plsmaj(0.0, text_scale());
  plsmin(0.0, text_scale());
}

// Covers a page given up before finish, for instance by an exception. plend has to come before
// free, because closing the stream still writes to the buffer. After finish both steps do nothing.
Page::~Page() {
  if (open_) plend();
  std::free(buffer_);
}

std::string Page::finish() {
  // Ending the drawing closes the stream; before that the length may not cover all bytes.
  if (open_) plend();
  open_ = false;
  // The length is passed along because PNG and PDF data can contain zero bytes.
  std::string bytes(buffer_ != nullptr ? buffer_ : "", length_);
  std::free(buffer_);
  buffer_ = nullptr;
  length_ = 0;
  return bytes;
}

// Plans the axis in two ways: clock steps for short spans, calendar steps for long ones. In both,
// the ends are fixed before the ticks are made, as the ticks fill the range up to its ends.
TimeAxis time_axis(double first_s, double last_s) {
  TimeAxis axis;
  const double span = last_s - first_s;
  // Up to two days: ticks on whole minutes and hours, as many minor intervals as given, and the
  // ends on minor ticks.
  struct HourStep {
    double seconds;
    int minor;
  };
  constexpr std::array<HourStep, 11> kHourSteps{{{300, 5},
                                                 {600, 2},
                                                 {900, 3},
                                                 {1800, 3},
                                                 {3600, 4},
                                                 {7200, 4},
                                                 {10800, 3},
                                                 {21600, 6},
                                                 {43200, 4},
                                                 {86400, 4},
                                                 {172800, 2}}};
  // At least five minutes on each side, so that a span of zero still gives an axis of some width.
  const double pad = std::max(0.03 * span, 300.0);
  axis.first_s = first_s - pad;
  axis.last_s = last_s + pad;
  // Never less than an hour: a single point gets half an hour on either side.
  if (axis.last_s - axis.first_s < 3600.0) {
    const double middle = 0.5 * (first_s + last_s);
    axis.first_s = middle - 1800.0;
    axis.last_s = middle + 1800.0;
  }
  for (const HourStep& step : kHourSteps) {
    // Takes the first step that divides the axis into ten parts or fewer. A day of data pads to
    // 91584 s, which is 12.7 steps of two hours but 8.5 of three, so it is ticked every three
    // hours.
    if ((axis.last_s - axis.first_s) / step.seconds > 10.0) continue;
    // Reached once twelve-hour steps are too many, which is beyond five days of padded span.
    if (step.seconds >= kSecondsPerDay) break;  // days: calendar ticks below
    const double minor = step.seconds / step.minor;
    // Moves both ends outward, so no data is cut off.
    axis.first_s = std::floor(axis.first_s / minor) * minor;
    axis.last_s = std::ceil(axis.last_s / minor) * minor;
    const Step major{Unit::kSeconds, static_cast<long long>(step.seconds)};
    axis.ticks_s = ticks_of(major, axis.first_s, axis.last_s);
    for (double t : axis.ticks_s) axis.labels.push_back(tick_label(major, t));
    axis.minor_s =
        ticks_of({Unit::kSeconds, static_cast<long long>(minor)}, axis.first_s, axis.last_s);
    axis.date_labels_s.push_back(axis.first_s);
    // Dates closer together than this share of the axis would run into each other.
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
  // Longer: a little padding, and ticks on calendar boundaries, each with the next smaller one as
  // its minor ticks.
  const double calendar_pad = 0.015 * span;
  // Starts again from the data's own ends; the wider padding above is for clock steps.
  axis.first_s = first_s - calendar_pad;
  axis.last_s = last_s + calendar_pad;
  struct CalendarStep {
    Step major;
    Step minor;
  };
  constexpr std::array<CalendarStep, 15> kCalendarSteps{{
      {{Unit::kDays, 1}, {Unit::kSeconds, 21600}},
      {{Unit::kDays, 2}, {Unit::kDays, 1}},
      {{Unit::kMonthDays, 5}, {Unit::kDays, 1}},
      {{Unit::kMonthDays, 10}, {Unit::kMonthDays, 5}},
      {{Unit::kMonths, 1}, {Unit::kMonthDays, 10}},
      {{Unit::kMonths, 2}, {Unit::kMonths, 1}},
      {{Unit::kMonths, 3}, {Unit::kMonths, 1}},
      {{Unit::kMonths, 6}, {Unit::kMonths, 1}},
      {{Unit::kYears, 1}, {Unit::kMonths, 3}},
      {{Unit::kYears, 2}, {Unit::kYears, 1}},
      {{Unit::kYears, 5}, {Unit::kYears, 1}},
      {{Unit::kYears, 10}, {Unit::kYears, 2}},
      {{Unit::kYears, 20}, {Unit::kYears, 5}},
      {{Unit::kYears, 50}, {Unit::kYears, 10}},
      {{Unit::kYears, 100}, {Unit::kYears, 20}},
  }};
  // From fine to coarse, the first step with few enough ticks wins. A month of data gives about 30
  // ticks by day and 15 by two days, so it ends at every fifth day with about 6.
  for (const CalendarStep& step : kCalendarSteps) {
    std::vector<double> ticks = ticks_of(step.major, axis.first_s, axis.last_s);
    // A whole date ("2024-01-01") is wider than a month or a year: at most 8 fit side by side.
    const bool dates = step.major.unit == Unit::kDays || step.major.unit == Unit::kMonthDays;
    // The coarsest step is taken whatever its count, so the axis never ends up without a choice.
    if (ticks.size() > (dates ? 8U : 12U) && &step != &kCalendarSteps.back()) continue;
    axis.ticks_s = std::move(ticks);
    for (double t : axis.ticks_s) axis.labels.push_back(tick_label(step.major, t));
    axis.minor_s = ticks_of(step.minor, axis.first_s, axis.last_s);
    break;
  }
  return axis;
}

std::string date_text(double time_s) { return util::iso8601_utc(time_s).substr(0, 10); }

// Hours and minutes, the five characters after the date and the "T".
std::string time_of_day_text(double time_s) { return util::iso8601_utc(time_s).substr(11, 5); }

// How many units of the current window one point across the page covers. The viewport is a
// fraction of the page: 24 hours over 0.72 of 800 points make about 0.042 hours per point. To be
// asked again after each change of viewport or window.
double world_per_point_x() {
  PLFLT vx0, vx1, vy0, vy1, wx0, wx1, wy0, wy1;
  plgvpd(&vx0, &vx1, &vy0, &vy1);
  plgvpw(&wx0, &wx1, &wy0, &wy1);
  return (wx1 - wx0) / ((vx1 - vx0) * kPageWidthPt);
}

double world_per_point_y() {
  PLFLT vx0, vx1, vy0, vy1, wx0, wx1, wy0, wy1;
  plgvpd(&vx0, &vx1, &vy0, &vy1);
  plgvpw(&wx0, &wx1, &wy0, &wy1);
  return (wy1 - wy0) / ((vy1 - vy0) * kPageHeightPt);
}

// Sets the window and draws into the viewport the caller has chosen. The grid comes first, so that
// the frame and ticks lie on top of it.
void time_frame(const TimeAxis& axis, double lo, double hi, bool labelled, double ytick,
                std::int32_t ysub, double line_scale) {
  plwind(axis.first_s, axis.last_s, lo, hi);
  plcol0(kGrid);
  plwidth(0.6 * line_scale);
  plbox("", 0.0, 0, "g", ytick, 0);
  // Drawn one by one because calendar ticks are not evenly spaced, which plbox requires; the time
  // ticks below are drawn by hand for the same reason.
  for (double t : axis.ticks_s) pljoin(t, lo, t, hi);
  plcol0(kInk);
  plwidth(0.9 * line_scale);
  plbox("bc", 0.0, 0, "bcnstv", ytick, ysub);
  // Tick lengths are worked out in points, so they look the same whatever the range of values.
  const double major = 5.0 * world_per_point_y();
  const double minor = 2.5 * world_per_point_y();
  for (double t : axis.minor_s) {
    pljoin(t, lo, t, lo + minor);
    pljoin(t, hi, t, hi - minor);
  }
  for (double t : axis.ticks_s) {
    pljoin(t, lo, t, lo + major);
    pljoin(t, hi, t, hi - major);
  }
  if (!labelled) return;
  const double span = axis.last_s - axis.first_s;
  for (std::size_t i = 0; i < axis.ticks_s.size(); ++i) {
    plmtex("b", 1.6, (axis.ticks_s[i] - axis.first_s) / span, 0.5, axis.labels[i].c_str());
  }
  for (double t : axis.date_labels_s) {
    const double pos = (t - axis.first_s) / span;
    // A label at the left end starts there instead of being centred, so that it does not stick out
    // to the left.
    plmtex("b", 2.9, pos, pos < 0.02 ? 0.0 : 0.5, date_text(t).c_str());
  }
}

void squares(std::span<const double> x, std::span<const double> y, std::int32_t colour,
             double size_pt, const Page& page) {
  if (x.empty()) return;
  plcol0(colour);
  plwidth(size_pt * page.line_scale());
  // Round ends make a dot of a line a twentieth of its width long.
  const double half = (page.round_caps() ? 0.025 : 0.5) * size_pt * world_per_point_x();
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::array<PLFLT, 2> xs{x[i] - half, x[i] + half};
    const std::array<PLFLT, 2> ys{y[i], y[i]};
    plline(2, xs.data(), ys.data());
  }
}

int legend_rows(std::size_t entries) { return entries <= 4 ? 1 : 2; }

void legend(std::span<const std::string> labels, double text_scale) {
  if (labels.empty()) return;
  plschr(0.0, text_scale);
  // With two rows the upper one takes the odd entry: 7 labels stand as 4 and 3.
  const std::size_t first_row =
      legend_rows(labels.size()) == 1 ? labels.size() : (labels.size() + 1) / 2;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool top = i < first_row && first_row < labels.size();
    const std::size_t in_row = i < first_row ? first_row : labels.size() - first_row;
    const std::size_t place = i < first_row ? i : i - first_row;
    plcol0(series_colour(i));
    const std::string entry = "■ " + labels[i];
    // Each entry is centred in an equal share of the width: three in a row stand at 1/6, 1/2 and
    // 5/6. A single row uses the lower height.
    plmtex("t", top ? 2.2 : 0.9, (static_cast<double>(place) + 0.5) / static_cast<double>(in_row),
           0.5, entry.c_str());
  }
  plcol0(kInk);
}

// Blue below, light grey in the middle, red above. The grey marks zero only if the caller's scale
// is symmetric about it.
void velocity_colours() {
  const std::array<PLFLT, 5> pos{0.0, 0.25, 0.5, 0.75, 1.0};
  const std::array<PLFLT, 5> r{0.02, 0.26, 0.85, 0.84, 0.40};
  const std::array<PLFLT, 5> g{0.19, 0.58, 0.85, 0.38, 0.0};
  const std::array<PLFLT, 5> b{0.38, 0.76, 0.85, 0.30, 0.12};
  plscmap1n(256);
  plscmap1l(1, 5, pos.data(), r.data(), g.data(), b.data(), nullptr);
}

// Replaces the current viewport and window, so anything placed relative to a panel has to be drawn
// before. The vertical axis runs in the values themselves, from lo to hi.
void colour_bar(double x0, double x1, double y0, double y1, double lo, double hi, int steps,
                double tick, std::string_view label, double text_scale, double line_scale) {
  plvpor(x0, x1, y0, y1);
  plwind(0.0, 1.0, lo, hi);
  for (int k = 0; k < steps; ++k) {
    const double a = lo + (hi - lo) * k / steps;
    const double b = lo + (hi - lo) * (k + 1) / steps;
    const std::array<PLFLT, 4> xs{0.0, 1.0, 1.0, 0.0};
    const std::array<PLFLT, 4> ys{a, a, b, b};
    // The middle of the step, the same formula as for the map's cells, so a level has the same
    // colour in both.
    plcol1((k + 0.5) / steps);
    plfill(4, xs.data(), ys.data());
  }
  plcol0(kInk);
  plwidth(0.9 * line_scale);
  plschr(0.0, text_scale);
  plbox("bc", 0.0, 0, "bcmstv", tick, 0);
  plmtex("r", 5.2, 0.5, 0.5, std::string(label).c_str());
}

// Picks values by nearest rank, without interpolation: of four sorted values the lower quartile is
// the second, and median and upper quartile are both the third. The list is reordered, and it must
// hold no NaN, which would upset the ordering.
Quartiles quartiles(std::vector<float>& values) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  if (values.empty()) return {kNan, kNan, kNan};
  const auto at = [&](double fraction) {
    const auto k = static_cast<std::ptrdiff_t>(
        std::floor(fraction * static_cast<double>(values.size() - 1) + 0.5));
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return static_cast<double>(values[static_cast<std::size_t>(k)]);
  };
  const double median = at(0.5);
  const double lower = at(0.25);
  const double upper = at(0.75);
  return {lower, median, upper};
}

// Rounds span / count up to 1, 2, 5 or 10 times a power of ten: 80 in 6 parts is 13.3 and gives
// 20. Being rounded up, it yields no more than about `count` parts.
double nice_step(double span, int count) {
  // Written as a negation so that NaN is caught along with zero and negative spans, for which the
  // logarithm has no use.
  if (!(span > 0.0)) return 1.0;
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10.0 * power;
}

}  // namespace qorv::figure
