// Which DVL lines carry a measurement. Files written by qorv before it left out the intervals
// without a solution, and by other programs, hold lines for them: all ten velocity values zero
// (before the first solution of a pass), or the values of the bin's line before unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "figure/dvl_record.h"

namespace qorv::figure {

// The ten velocity values of a line: median and deviation of Vx, Vy, azimuth, Vh and Vz.
using DvlValues = std::array<double, 10>;
DvlValues dvl_values(const DvlRecord& record);

// Tells the lines that are no measurement, line by line in the order they were written. A DVL
// line names no bin: the bin of a line is its place among the lines of its station with the same
// interval start (the first, the second, ...), as qorv writes the bins of an interval one after
// another. A line is no measurement when its ten values are all zero, or all equal those of the
// previous line of its station and bin (asterisks never equal anything).
class MeasuredLines {
 public:
  // Whether `record`, the next line read, is a measurement; it becomes the previous line of its
  // station and bin either way.
  bool measured(const DvlRecord& record);

 private:
  struct Station {
    double time_s = 0.0;              // interval start of the station's last line
    std::size_t place = 0;            // that line's place among the lines of its time (0: none yet)
    std::vector<DvlValues> previous;  // the last line of each place
  };
  std::map<std::string, Station> stations_;
};

}  // namespace qorv::figure
