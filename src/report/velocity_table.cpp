// The velocity table: the DVL line's values at full precision, the solution count, the circular
// azimuth statistics and the interval's own span, one CSV row per reported bin.
#include "report/velocity_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>

#include "options/run_options.h"
#include "report/listing.h"
#include "util/calendar.h"
#include "util/numeric.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::report {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPiD = 3.14159265358979323846;
constexpr double kDegreesPerRadianD = 180.0 / kPiD;

}  // namespace

CircularStats circular_stats(std::span<const float> directions_deg) {
  if (directions_deg.empty()) return {kNaN, kNaN};
  double sum_sin = 0.0;
  double sum_cos = 0.0;
  for (float d : directions_deg) {
    const double radians = static_cast<double>(d) / kDegreesPerRadianD;
    sum_sin += std::sin(radians);
    sum_cos += std::cos(radians);
  }
  const auto n = static_cast<double>(directions_deg.size());
  const double mean_sin = sum_sin / n;
  const double mean_cos = sum_cos / n;
  // R is at most 1; rounding may take the sums of equal directions a hair beyond it.
  const double r = std::min(std::hypot(mean_sin, mean_cos), 1.0);
  if (r == 0.0) return {kNaN, std::numeric_limits<double>::infinity()};
  double mean = std::atan2(mean_sin, mean_cos) * kDegreesPerRadianD;
  if (mean < 0.0) mean += 360.0;
  if (mean >= 360.0) mean -= 360.0;
  return {mean, std::sqrt(-2.0 * std::log(r)) * kDegreesPerRadianD};
}

void append_csv_real(std::string& out, float value) {
  if (std::isnan(value)) return;
  if (value == 0.0F) {
    out += '0';
    return;
  }
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error == std::errc{}) out.append(text, end);  // never otherwise: at most 15 characters
}

std::string csv_real(float value) {
  std::string text;
  append_csv_real(text, value);
  return text;
}

std::string iso_time(std::string_view time_text) {
  if (time_text.find_first_not_of(' ') == std::string_view::npos) return {};
  const DvlTime t = dvl_time(time_text);
  return util::iso8601_utc(util::utc_seconds(t.year, t.day_of_year, t.hour, t.minute, t.second));
}

std::string csv_text(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void write_velocity_table_header(util::TextOutFile& table) { table.line(kVelocityTableHeader); }

std::string report_table_row(std::int16_t bin, ReportState& state, const ReportView& view) {
  if (bin != -1 && (bin < 1 || bin > sources::kMaxBins)) return {};
  update_coord_label(view.opts.option(options::kCoordinateCode), state.TableCoordLabel);
  if (view.prepared != nullptr) return view.prepared->table;
  return velocity_table_row(bin, state.TableCoordLabel, view);
}

void write_velocity_table_row(std::int16_t bin, ReportState& state, util::TextOutFile& table,
                              const ReportView& view) {
  if (bin != -1 && (bin < 1 || bin > sources::kMaxBins)) return;
  table.line(report_table_row(bin, state, view));
}

std::string velocity_table_row(std::int16_t bin, const std::string& coord_label,
                               const ReportView& view) {
  const bool empty_interval = bin == -1;
  if (empty_interval) bin = 1;
  if (bin < 1 || bin > sources::kMaxBins) return {};

  std::string station = util::fixed_text(view.ids.StationCode, options::kStationCodeLength);
  while (!station.empty() && station.back() == ' ') station.pop_back();
  std::string coordinates = coord_label;
  while (!coordinates.empty() && coordinates.back() == ' ') coordinates.pop_back();
  const std::string start = util::CTIME_(2, view.times);

  std::string row = csv_text(station);
  row += ',' + csv_real(view.opts.option(options::kStationPosition1));
  row += ',' + csv_real(east_longitude(view.opts.option(options::kStationPosition2)));
  row += ',';
  // A pass that read no record has no interval start time: an empty field.
  row += iso_time(start);
  row += ',';
  row += std::to_string(bin);
  // Without a measurement the velocity fields are empty: the statistics would be another
  // interval's, or zeros.
  const bool measured = !empty_interval && bin_measured(bin, view);
  const stats::GroupStats& s = view.stats;
  for (int q : {stats::kVx, stats::kVy, stats::kVa, stats::kVh, stats::kVz}) {
    row += ',';
    if (measured) row += csv_real(s.stat(bin, stats::kMedian, q));
    row += ',';
    if (measured) row += csv_real(s.stat(bin, stats::kDeviation, q));
  }
  row += ',' + csv_text(coordinates);
  // The DVL line's running span: ranges as the whole kilometres it prints.
  const input::RangeFreqSpan& span = view.span;
  row += ',' + std::to_string(util::trunc_to_int(span.LowRange));
  row += ',' + std::to_string(util::trunc_to_int(span.HighRange));
  row += ',' + csv_real(span.LowFreq);
  row += ',' + csv_real(span.HighFreq);

  // The azimuths of the bin's 3-D solutions, as its azimuth statistics take them.
  const solver::BinSolutions& v = view.solutions;
  const auto n =
      measured
          ? static_cast<std::size_t>(std::clamp<std::int32_t>(v.Count3D, 0, solver::kMaxSolutions))
          : std::size_t{0};
  std::array<float, solver::kMaxSolutions> azimuths{};
  for (std::size_t i = 0; i < n; ++i) azimuths[i] = util::ATAND2(v.Vy[i], v.Vx[i]);
  const CircularStats c = circular_stats(std::span<const float>(azimuths.data(), n));
  row += ',' + std::to_string(n);
  // A NaN (no solutions) stays NaN as a float: an empty field.
  row += ',' + csv_real(static_cast<float>(c.mean_deg));
  row += ',' + csv_real(static_cast<float>(c.sd_deg));

  const input::RangeFreqSpan& own = view.interval_span;
  const bool has_lines = own.LowRange <= own.HighRange;
  for (float limit : {own.LowRange, own.HighRange, own.LowFreq, own.HighFreq}) {
    row += ',';
    if (has_lines) row += csv_real(limit);
  }
  return row;
}

}  // namespace qorv::report
