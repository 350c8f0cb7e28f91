// The velocity table (--csv FILE): one row per DVL line of the run, whatever the list kind or
// graph mode, as comma-separated values for data tools (RFC 4180, CR LF, '.' decimal point).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "report/report_state.h"
#include "util/text_file.h"

namespace qorv::report {

// The header row, the columns in their order. Units: m/s and degrees (clockwise from North), km,
// MHz; time is the interval start in ISO 8601 UTC. The station position is that of the DVL line
// (settings 185 and 186, the longitude as east longitude 0..360), so that the tables of several
// stations can be put together.
inline constexpr std::string_view kVelocityTableHeader =
    "station,station_lat_deg,station_lon_deg,time,bin,vx_mps,vx_sd_mps,vy_mps,vy_sd_mps,az_deg,"
    "az_sd_deg,vh_mps,vh_sd_mps,vz_mps,vz_sd_mps,coordinates,range_min_km,range_max_km,freq_min_"
    "mhz,freq_max_mhz,solutions,"
    "az_circ_deg,az_circ_sd_deg,interval_range_min_km,interval_range_max_km,"
    "interval_freq_min_mhz,interval_freq_max_mhz";

// Circular statistics of directions in degrees: the mean direction atan2(mean sine, mean cosine)
// in [0, 360) and the circular standard deviation sqrt(-2 ln R), R the length of the mean unit
// vector, in degrees (0 for one direction or all alike; it grows without bound as the directions
// spread evenly). Both NaN without directions; the mean NaN and the deviation infinite when the
// mean vector is exactly zero. Sums in double precision.
struct CircularStats {
  double mean_deg = 0.0;
  double sd_deg = 0.0;
};
CircularStats circular_stats(std::span<const float> directions_deg);

// A real as the shortest text that reads back as the same float ("4.42", "1e+07"); "0" for
// either zero, "inf" and "-inf", and an empty field for NaN.
std::string csv_real(float value);
// The same text appended to `out` (nothing for NaN).
void append_csv_real(std::string& out, float value);
// A 17-character time text 'YYYY DDD HH:MM:SS' as ISO 8601 UTC ("2024-04-08T16:09:13Z"); empty
// for a text of blanks.
std::string iso_time(std::string_view time_text);
// A text as it stands, or in double quotes with inner quotes doubled when it holds a comma, a
// quote, CR or LF.
std::string csv_text(std::string_view text);

// The header row.
void write_velocity_table_header(util::TextOutFile& table);

// The row of a reported bin, for every call of OUTPUT with a bin 1..25, or -1 for an interval
// without sources, which is reported as bin 1. A bin without a measurement (bin_measured: no 3-D
// velocity of its own in the interval, and every interval without sources) keeps its row, with 0
// solutions and empty velocity, deviation and azimuth fields. The DVL line's fields come from the
// same records (the coordinate label by the same rule, kept in state.TableCoordLabel); the
// solutions are the 3-D solutions of the bin just solved, the interval columns the span of the
// interval's own data lines (empty when it has none).
void write_velocity_table_row(std::int16_t bin, ReportState& state, util::TextOutFile& table,
                              const ReportView& view);
// The row write_velocity_table_row writes (without its line end), the coordinate label of
// `state` brought up to date; empty for a bin that has none.
std::string report_table_row(std::int16_t bin, ReportState& state, const ReportView& view);
// The row itself (without its line end) for a bin 1..25 or -1, `coord_label` being the table's
// coordinate label as the report state holds it, updated (update_coord_label) before; empty for
// any other bin.
std::string velocity_table_row(std::int16_t bin, const std::string& coord_label,
                               const ReportView& view);

}  // namespace qorv::report
