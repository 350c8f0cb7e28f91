// The source table (--sources FILE): one row for every source of every record read, in file
// order, with its derived values and what became of it (stored, or the first reason it was not);
// comma-separated values as the velocity table writes them (RFC 4180, CR LF, '.' decimal point,
// the shortest digits that read back as the same float).
#pragma once

#include <string>
#include <string_view>

#include "input/sky_map.h"
#include "report/velocity_table.h"
#include "sources/source_store.h"

namespace qorv::report {

// The header row, the columns in their order.
inline constexpr std::string_view kSourceTableHeader =
    "station,time,interval_start,frequency_mhz,range_km,map_x1,map_x2,zenith_deg,azimuth_deg,"
    "doppler_number,los_velocity_mps,amplitude_db,error,status,bins";

// The columns a record's rows share, station to range_km, each followed by its comma: the station
// code (blanks at its end dropped), the record's sounding time and its interval's start (ISO 8601
// texts), the data line's frequency (MHz) and range (km) as read.
std::string source_row_prefix(std::string_view station, std::string_view record_time_iso,
                              std::string_view interval_start_iso, float frequency_mhz,
                              float range_km);

// One row, CR LF included, appended to `out`: the record's `prefix`, then the source as read and
// as the steps told it. The direction is empty for a source beyond the map's edge.
void append_source_row(std::string& out, std::string_view prefix, const input::SourcePoint& point,
                       const sources::SourceRow& row);

}  // namespace qorv::report
