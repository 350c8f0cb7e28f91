// Everything named on qorv-plot's command line read into one set of drift points: DVL files,
// folders of *.DVL files and velocity tables (told apart by their header row), in any mix.
#pragma once

#include <string>
#include <vector>

#include "figure/drift_data.h"
#include "figure/dvl_input.h"

namespace qorv::figure {

struct DriftInput {
  DriftData data;
  std::vector<SkippedLine> skipped;        // lines of DVL files that are no DVL V2 lines
  std::vector<SkippedLine> skipped_rows;   // rows of tables that cannot be read
  std::vector<LeftOutLines> left_out;      // DVL files with lines that are no measurement
  std::vector<std::string> empty_folders;  // folders without a *.DVL file
};

// Reads the names in turn. False with `error` set when a name does not exist, a folder cannot be
// listed or a file cannot be opened; an I/O error while reading stops with util::RunStop.
bool read_drift_inputs(const std::vector<std::string>& names, DriftInput& input,
                       DvlInputError& error);

// The drift point of a DVL line (no bin, unknown solutions; the line's second position value is
// the station's east longitude).
DriftPoint drift_point(const DvlRecord& record, DriftData& data);

}  // namespace qorv::figure
