// The velocity listings of list mode and the "DVL V2" velocity file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/report_state.h"
#include "util/console.h"
#include "util/text_file.h"

namespace qorv::report {

// Whether reported bin `bin` has a measurement: at least one 3-D velocity of its own in the
// interval just solved (its statistics are then that interval's). An interval without sources
// (bin -1), a bin skipped for too few sources and a bin whose every solution was rejected have
// none.
bool bin_measured(std::int16_t bin, const ReportView& view);

// LISTDATA: the listing of one reported bin by list kind 0..6.
//   0 nothing; 1 the group statistics dump (WRITEGROUPDATA); 2 the Cartesian line; 3 the polar
//   line; 4 the individual velocities; 5 the distribution tables (heading on the console);
//   6 the "DVL V2" line, only for a bin with a measurement (bin_measured). Bin -1, an interval
//   without sources, is listed as bin 1 with no 3-D velocity of its own: a count of 0 where a
//   listing prints one, no individual velocity. Any other bin outside 1..25 or another list kind
//   writes nothing.
void LISTDATA(util::TextOutFile& channel, std::int16_t bin, std::int16_t ListKind,
              ReportState& state, const ReportView& view, util::Console& console);

// The "DVL V2" line (list kind 6) of bin 1..25 from the records of `view`; `coord_label` is the
// coordinate label as the report state holds it, updated (update_coord_label) before. It is
// written only for a bin with a measurement (bin_measured).
std::string dvl_line(std::int16_t bin, const std::string& coord_label, const ReportView& view);

// The interval start of a DVL line as read from a 17-character time text 'YYYY DDD HH:MM:SS'
// (a field that does not read as a number counts as 0). Years from 2050 on are the two-digit years
// 50..99 of the last century: the time codes carry a two-digit year after "20".
struct DvlTime {
  long long year = 0;
  long long day_of_year = 0;
  long long hour = 0;
  long long minute = 0;
  long long second = 0;
};
DvlTime dvl_time(std::string_view time_text);

// The 23-character date and time of a DVL line, 'YYYY/MM/DD DDD HH:MM:SS', from a 17-character
// time text 'YYYY DDD HH:MM:SS'. Years from 2050 on are the two-digit years 50..99 of the last
// century; every fourth year is a leap year. Day 0 gives day 00 of January; a day of the year past
// the year's end gives January 1st, with the day of the year kept as read. A field that does not
// read as a number counts as 0.
std::string dvl_date_text(std::string_view time_text);

// The station position 2 (entry 186, a longitude in degrees) as an east longitude: a negative
// value has 360 added (-105.3 is 254.7), so that it fits its F5.1 field; others stay as they are.
float east_longitude(float degrees);

// The coordinate label of a DVL line from coordinate code option 192: "CGm", "Com" or "Geo".
// An unrecognised code leaves `label` as it was.
void update_coord_label(float code, std::string& label);

}  // namespace qorv::report
