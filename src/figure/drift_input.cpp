// The command line's files and folders read into drift points.
#include "figure/drift_input.h"

#include <filesystem>
#include <system_error>

#include "figure/velocity_table.h"
#include "util/text_file.h"

namespace qorv::figure {

namespace {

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
  // DVL lines one by one, so that no more than one DVL record is held at a time.
  const auto take = [&](DvlRecord&& record) {
    input.data.points.push_back(drift_point(record, input.data));
  };
  for (const std::string& name : names) {
    std::error_code ec;
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(name, ec)) {
      files.push_back(name);
    } else if (!list_dvl_files({name}, files, input.empty_folders, error)) {
      return false;
    }
    for (const std::string& path : files) {
      // Each file is opened and read once (a pipe can be read no other way): its first line
      // tells a table from DVL lines.
      util::TextInFile file;
      if (!file.open(path)) {
        error = {path, file.open_error()};
        return false;
      }
      std::string first;
      if (!file.read_line(first)) continue;
      if (is_velocity_table_header(first)) {
        read_velocity_rows(file, first, input.data, input.skipped_rows);
      } else {
        read_dvl_file(file, &first, measured, take, input.skipped, input.left_out);
      }
    }
  }
  finish_reading(input.data);
  return true;
}

}  // namespace qorv::figure
