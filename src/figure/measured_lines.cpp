// The DVL lines that carry a measurement.
#include "figure/measured_lines.h"

#include <algorithm>

namespace qorv::figure {

// Compares each line's ten values with those last seen at the same place of its station. The state
// is kept per station, so lines of several stations may be mixed, but the lines of one station
// must come in their written order.
DvlValues dvl_values(const DvlRecord& record) {
  return {record.vx.median, record.vx.deviation, record.vy.median, record.vy.deviation,
          record.az.median, record.az.deviation, record.vh.median, record.vh.deviation,
          record.vz.median, record.vz.deviation};
}

bool MeasuredLines::measured(const DvlRecord& record) {
  Station& station = stations_[record.station];
  if (station.place == 0 || record.time_s != station.time_s) {
    station.time_s = record.time_s;
    station.place = 1;
  } else {
    ++station.place;
  }
  const DvlValues values = dvl_values(record);
  const bool all_zero =
      std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
  bool repeated = false;
  // Places grow by one at a time, so a place beyond the list is exactly the next one and can be
  // appended.
  if (station.place <= station.previous.size()) {
    DvlValues& previous = station.previous[station.place - 1];
    repeated = values == previous;
    previous = values;
  } else {
    station.previous.push_back(values);
  }
  return !all_zero && !repeated;
}

}  // namespace qorv::figure
