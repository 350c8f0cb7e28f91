// One "DVL V2" velocity line read back: the fields of its 182 columns as numbers and texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qorv::figure {

// A statistic and its deviation as the line holds them; NaN where the field is asterisks (a value
// too wide for its ten columns).
struct DvlStatistic {
  double median = 0.0;
  double deviation = 0.0;
};

struct DvlRecord {
  std::string header_digits;  // columns 8-10, as written ("991"; "*" for a digit above 9)
  std::string station;        // columns 12-16, trailing blanks dropped
  double position1 = 0.0;     // columns 18-22 (setting 185); NaN for asterisks
  double position2 = 0.0;     // columns 24-28 (setting 186)
  // The interval start: year, day of the year, hour, minute, second as the line holds them, and
  // the same as seconds since 1970-01-01 00:00 UTC. The day of the year counts, not the month and
  // day beside it (those are derived from it and read 01/00 for day 0).
  int year = 0;
  int day_of_year = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  double time_s = 0.0;
  DvlStatistic vx;            // North, m/s
  DvlStatistic vy;            // East, m/s
  DvlStatistic az;            // azimuth of the horizontal drift, degrees from North towards East
  DvlStatistic vh;            // horizontal speed, m/s
  DvlStatistic vz;            // Up, m/s
  std::string coordinates;    // columns 154-156: "Geo", "Com", "CGm" (or blanks)
  double range_min_km = 0.0;  // columns 157-162; NaN for asterisks
  double range_max_km = 0.0;  // columns 163-168
  double freq_min_mhz = 0.0;  // columns 169-175
  double freq_max_mhz = 0.0;  // columns 176-182
};

// The columns of a DVL V2 line.
inline constexpr std::size_t kDvlLineLength = 182;

// Reads one line (its line end already taken off; a CR left at its end is dropped, and so are
// blanks after column 182). Nothing when the line is no DVL V2 line: another record type, a line
// shorter or longer than 182 columns, a field separator that is not blank, a time field that is
// no time, or a number field that holds neither a number nor asterisks.
std::optional<DvlRecord> parse_dvl_line(std::string_view line);

}  // namespace qorv::figure
