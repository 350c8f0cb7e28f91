// The source table's rows.
#include "report/source_table.h"

#include <charconv>

#include "report/velocity_table.h"

namespace qorv::report {
namespace {

// Builds the rows of the source table as text. The fields that a record's sources share are
// formatted once into a prefix that ends in a comma, and each row appends that prefix, its
// source's own fields and a line end to the caller's string. Nothing is kept between calls and no
// file is touched, so the caller decides when the text is written.
void append_int(std::string& out, int value) {
  char text[16];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error == std::errc{}) out.append(text, end);
}

}  // namespace

std::string source_row_prefix(std::string_view station, std::string_view record_time_iso,
                              std::string_view interval_start_iso, float frequency_mhz,
                              float range_km) {
  while (!station.empty() && station.back() == ' ') station.remove_suffix(1);
  std::string prefix = csv_text(station);
  prefix += ',';
  prefix += record_time_iso;
  prefix += ',';
  prefix += interval_start_iso;
  prefix += ',';
  append_csv_real(prefix, frequency_mhz);
  prefix += ',';
  append_csv_real(prefix, range_km);
  prefix += ',';
  return prefix;
}

void append_source_row(std::string& out, std::string_view prefix, const input::SourcePoint& point,
                       const sources::SourceRow& row) {
  out += prefix;
  append_csv_real(out, point.MapX1);
  out += ',';
  append_csv_real(out, point.MapX2);
  out += ',';
  // Beyond the map's edge both direction fields stay empty, but their commas are still written, so
  // the later columns keep their places.
  if (row.on_map) append_csv_real(out, row.zenith_deg);
  out += ',';
  if (row.on_map) append_csv_real(out, row.azimuth_deg);
  out += ',';
  append_int(out, point.DopplerNumber);
  out += ',';
  append_csv_real(out, row.los_velocity_mps);
  out += ',';
  append_int(out, row.amplitude_db);
  out += ',';
  append_int(out, point.Error);
  out += ',';
  out += sources::status_name(row.status);
  out += ',';
  // The bins share one field, so semicolons part them: bins 2 and 5 give "2;5", and no bin leaves
  // the field empty.
  for (int b = 0; b < row.bin_count && b < sources::kMaxBins; ++b) {
    if (b > 0) out += ';';
    append_int(out, row.bins[static_cast<std::size_t>(b)]);
  }
  out += "\r\n";
}

}  // namespace qorv::report
