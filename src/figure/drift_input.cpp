// The command line's files and folders read into drift points.
#include "figure/drift_input.h"

#include <filesystem>
#include <system_error>

#include "figure/velocity_table.h"
#include "util/text_file.h"

namespace qorv::figure {

namespace {

// True when the file's first line is a velocity table's header row.
bool starts_as_table(const std::string& path, DvlInputError& error, bool& table) {
  util::TextInFile file;
  if (!file.open(path)) {
    error = {path, file.open_error()};
    return false;
  }
  std::string line;
  table = file.read_line(line) && is_velocity_table_header(line);
  return true;
}

float single(double value) { return static_cast<float>(value); }

}  // namespace

DriftPoint drift_point(const DvlRecord& record, DriftData& data) {
  DriftPoint p;
  p.time_s = record.time_s;
  const DvlStatistic DvlRecord::*const statistics[kQuantities] = {
      &DvlRecord::vx, &DvlRecord::vy, &DvlRecord::az, &DvlRecord::vh, &DvlRecord::vz};
  for (std::size_t q = 0; q < kQuantities; ++q) {
    p.median[q] = single((record.*statistics[q]).median);
    p.deviation[q] = single((record.*statistics[q]).deviation);
  }
  p.lon_deg = single(record.position2);
  p.station = data.station_index(record.station);
  std::string_view label = record.coordinates;
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
  p.coordinates = data.coordinates_index(label);
  return p;
}

bool read_drift_inputs(const std::vector<std::string>& names, DriftInput& input,
                       DvlInputError& error) {
  MeasuredLines measured;
  for (const std::string& name : names) {
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(name, ec);
    std::vector<std::string> files;
    if (!folder) {
      bool table = false;
      if (!std::filesystem::exists(name, ec)) {
        error = {name, ec ? ec.value() : ENOENT};
        return false;
      }
      if (!starts_as_table(name, error, table)) return false;
      if (table) {
        if (!read_velocity_table(name, input.data, input.skipped_rows, error)) return false;
        continue;
      }
      files.push_back(name);
    } else if (!list_dvl_files({name}, files, input.empty_folders, error)) {
      return false;
    }
    // Line by line, so that no more than one DVL record is held at a time.
    const auto take = [&](DvlRecord&& record) {
      input.data.points.push_back(drift_point(record, input.data));
    };
    if (!read_dvl_lines(files, measured, take, input.skipped, input.left_out, error)) return false;
  }
  finish_reading(input.data);
  return true;
}

}  // namespace qorv::figure
