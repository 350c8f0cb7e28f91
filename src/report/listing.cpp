// The velocity listings of list mode: mean lines, individual velocities, distribution tables and
// the "DVL V2" line of the velocity file.
#include "report/listing.h"

#include <algorithm>
#include <array>
#include <vector>

#include "options/run_options.h"
#include "report/stats_dump.h"
#include "util/coordinate_code.h"
#include "util/numeric.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::report {
namespace {

using stats::kDeviation;
using stats::kMean;
using stats::kMedian;
using stats::kMostProbable;
using stats::kVa;
using stats::kVh;
using stats::kVx;
using stats::kVy;
using stats::kVz;

// Days of the months of a common year; a leap year adds one to February on a copy.
constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// List kinds 2 and 3: the current record time, mean, median and most probable value of three
// quantities, and the bin's count of 3-D velocities in the interval (0 for one without sources).
void list_means(util::TextOutFile& channel, std::int16_t bin, bool no_sources,
                const ReportView& view, const std::array<int, 3>& quantities) {
  static const util::Layout kMeanLine{"(1X, A17, 2X, 9F10.2, I6)"};
  const stats::GroupStats& s = view.stats;
  std::vector<util::Value> values;
  const std::string record_time = util::CTIME_(1, view.times);
  values.emplace_back(record_time);
  for (int q : quantities) {
    values.emplace_back(s.stat(bin, kMean, q));
    values.emplace_back(s.stat(bin, kMedian, q));
    values.emplace_back(s.stat(bin, kMostProbable, q));
  }
  values.emplace_back(no_sources ? 0 : s.Count3DByBin[util::slot(bin)]);
  channel.line(util::write_layout(kMeanLine, values).lines.front());
}

// List kind 4: the individual 3-D and line-of-sight velocities of the bin just solved (none in an
// interval without sources).
void list_individual(util::TextOutFile& channel, bool no_sources, const ReportView& view) {
  static const util::Layout kHeading3D{"(1X, A3, 2X, 5A10)"};
  static const util::Layout kRow3D{"(1X, I3, 2X, 3F10.2, 2F10.5)"};
  static const util::Layout kHeadingLos{"(1X, A3, 2X, 2A10)"};
  static const util::Layout kRowLos{"(1X, I3, 2X, 2F10.2)"};
  const solver::BinSolutions& v = view.solutions;

  channel.line(util::free_form({util::CTIME_(2, view.times)}));
  channel.line(util::free_form({util::CTIME_(1, view.times)}));
  channel.line(util::format_line(kHeading3D, {"#", "Vx", "Vy", "Vz", "Err", "Det"}));
  const int count3d = no_sources ? 0 : std::clamp<int>(v.Count3D, 0, solver::kMaxSolutions);
  for (int j = 1; j <= count3d; ++j) {
    const auto i = util::slot(j);
    channel.line(
        util::format_line(kRow3D, {j, v.Vx[i], v.Vy[i], v.Vz[i], v.FitRms[i], v.FitDet[i]}));
  }
  channel.line(util::format_line(kHeadingLos, {"#", "Vlos", "Err"}));
  const int count_los = no_sources ? 0 : std::clamp<int>(v.CountLos, 0, solver::kMaxSolutions);
  for (int j = 1; j <= count_los; ++j) {
    const auto i = util::slot(j);
    channel.line(util::format_line(kRowLos, {j, v.LosVel[i], v.LosRms[i]}));
  }
}

// List kind 5: per quantity row Vx, Vy, Vz, Vh, Va a label line and the row's histogram. The
// console heading is written as it has always been, though it does not line up with the rows.
void list_distributions(util::TextOutFile& channel, bool no_sources, const ReportView& view,
                        util::Console& console) {
  static const util::Layout kConsoleHeading{"(1X, A20, 3A10, A5)"};
  static const util::Layout kLabelLine{"(1X, A2, 2X, A17, 2X, 4I10, I5)"};
  // At most 65 counts per line: the layout starts again on a new line for the rest.
  static const util::Layout kHistogram{"(1X, 65I2)"};
  static constexpr std::array<const char*, stats::kQuantities> kLabels{"Vx", "Vy", "Vz",
                                                                       "Vh", "Va", "Vl"};
  constexpr int kListedRows = 5;  // the line-of-sight row is not listed

  console.line(util::format_line(kConsoleHeading, {"Time", "Low", "High", "# Bins", "NIVEL"}));
  const std::string record_time = util::CTIME_(1, view.times);
  const stats::GraphScales& g = view.scales;
  const int count3d = no_sources ? 0 : view.solutions.Count3D;
  for (int q = 1; q <= kListedRows; ++q) {
    const auto r = util::slot(q);
    channel.line(
        util::format_line(kLabelLine, {kLabels[r], record_time, g.GraphMin[r], g.GraphMax[r],
                                       g.GraphClasses[r], g.GraphTick[r], count3d}));
    const int n = std::clamp<int>(g.GraphClasses[r], 0, stats::kMaxClasses);
    std::vector<util::Value> counts;
    counts.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
      counts.emplace_back(view.stats.Histogram[r][static_cast<std::size_t>(k)]);
    // No counts give one empty line.
    for (const std::string& line : util::write_layout(kHistogram, counts).lines) channel.line(line);
  }
}

// List kind 6: one "DVL V2" line of 182 columns for a bin with a measurement.
void list_dvl(util::TextOutFile& channel, std::int16_t bin, bool no_sources, ReportState& state,
              const ReportView& view) {
  update_coord_label(view.opts.option(options::kCoordinateCode), state.DvlCoordLabel);
  if (no_sources || !bin_measured(bin, view)) return;
  if (view.prepared != nullptr) {
    channel.line(view.prepared->dvl);
    return;
  }
  channel.line(dvl_line(bin, state.DvlCoordLabel, view));
}

}  // namespace

std::string dvl_line(std::int16_t bin, const std::string& coord_label, const ReportView& view) {
  static const util::Layout kDvlLine{
      "(A6, 1X, 3I1, 1X, A5, 1X, F5.1, 1X, F5.1, 1X, A23, 10F10.2, 1X, A3, 2I6, 2F7.2)"};
  const std::string date = dvl_date_text(util::CTIME_(2, view.times));

  // The station code stands left-aligned in its five columns.
  const std::string station = util::fixed_text(view.ids.StationCode, options::kStationCodeLength);

  const stats::GroupStats& s = view.stats;
  const input::RangeFreqSpan& span = view.span;
  std::vector<util::Value> values{
      "DVL V2",
      view.interval_digits.D(41),
      view.interval_digits.D(42),
      view.interval_digits.D(43),
      station,
      view.opts.option(options::kStationPosition1),
      east_longitude(view.opts.option(options::kStationPosition2)),
      date,
  };
  for (int q : {kVx, kVy, kVa, kVh, kVz}) {
    values.emplace_back(s.stat(bin, kMedian, q));
    values.emplace_back(s.stat(bin, kDeviation, q));
  }
  values.emplace_back(coord_label);
  values.emplace_back(util::trunc_to_int(span.LowRange));
  values.emplace_back(util::trunc_to_int(span.HighRange));
  values.emplace_back(span.LowFreq);
  values.emplace_back(span.HighFreq);
  return util::write_layout(kDvlLine, values).lines.front();
}

DvlTime dvl_time(std::string_view time_text) {
  // 'YYYY DDD HH:MM:SS' read as (I4, 1X, I3, 1X, I2, 1X, I2, 1X, I2).
  DvlTime t;
  t.year = util::time_text_number(time_text, 1, 4);
  t.day_of_year = util::time_text_number(time_text, 6, 3);
  t.hour = util::time_text_number(time_text, 10, 2);
  t.minute = util::time_text_number(time_text, 13, 2);
  t.second = util::time_text_number(time_text, 16, 2);
  // The time codes carry a two-digit year after "20": 50 to 99 are 1950 to 1999.
  if (t.year >= 2050) t.year -= 100;
  return t;
}

std::string dvl_date_text(std::string_view time_text) {
  const DvlTime t = dvl_time(time_text);
  const long long year = t.year;
  const long long day_of_year = t.day_of_year;

  // Every fourth year is a leap year (the years covered need no century rule).
  std::array<int, 12> month_days = kMonthDays;
  if (year % 4 == 0) month_days[1] += 1;

  long long month = 1;
  long long day = 1;
  long long remaining = day_of_year;
  for (int m = 1; m <= 12; ++m) {
    const int days = month_days[util::slot(m)];
    if (remaining > days) {
      remaining -= days;
      continue;
    }
    month = m;
    day = remaining;
    break;
  }

  static const util::Layout kDate{
      "(I4, '/', I2.2, '/', I2.2, 1X, I3.3, 1X, I2.2, ':', I2.2, ':', I2.2)"};
  return util::format_line(kDate, {year, month, day, day_of_year, t.hour, t.minute, t.second});
}

float east_longitude(float degrees) {
  constexpr float kFullCircle = 360.0F;
  return degrees < 0.0F ? degrees + kFullCircle : degrees;
}

void update_coord_label(float code, std::string& label) {
  switch (util::coordinate_system(util::trunc_to_int(code))) {
    case util::CoordinateSystem::kCgm:
      label = "CGm";
      return;
    case util::CoordinateSystem::kCom:
      label = "Com";
      return;
    case util::CoordinateSystem::kGeo:
      label = "Geo";
      return;
    case util::CoordinateSystem::kNone:
      return;  // not a known coordinate system: the previous label stays
  }
}

bool bin_measured(std::int16_t bin, const ReportView& view) {
  if (bin < 1 || bin > sources::kMaxBins) return false;
  return view.stats.Count3DByBin[util::slot(bin)] > 0;
}

void LISTDATA(util::TextOutFile& channel, std::int16_t bin, std::int16_t ListKind,
              ReportState& state, const ReportView& view, util::Console& console) {
  const bool no_sources = bin == -1;
  if (no_sources) bin = 1;
  if (bin < 1 || bin > sources::kMaxBins) return;
  switch (ListKind) {
    case 1: {
      std::int32_t status = 0;  // a failed write stops the run before the dump returns
      WRITEGROUPDATA(channel, bin, status, state, view);
      return;
    }
    case 2:
      list_means(channel, bin, no_sources, view, {kVx, kVy, kVz});
      return;
    case 3:
      list_means(channel, bin, no_sources, view, {kVa, kVh, kVz});
      return;
    case 4:
      list_individual(channel, no_sources, view);
      return;
    case 5:
      list_distributions(channel, no_sources, view, console);
      return;
    case 6:
      list_dvl(channel, bin, no_sources, state, view);
      return;
    default:
      return;  // list kind 0: nothing is listed
  }
}

}  // namespace qorv::report
