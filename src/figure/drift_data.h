// The drift values a figure draws, whichever file they came from (DVL lines or the velocity
// table), kept small so that ten years of a station fit in a few tens of megabytes; the series they
// fall into (one per station and bin); the selection and the local solar time of the command line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::figure {

// The five quantities of a drift line, in the order of their columns.
enum Quantity : std::size_t { kVx = 0, kVy = 1, kAz = 2, kVh = 3, kVz = 4 };
inline constexpr std::size_t kQuantities = 5;

// One interval of one bin of one station.
struct DriftPoint {
  double time_s = 0.0;  // the interval start, seconds since 1970-01-01 00:00 UTC
  std::array<float, kQuantities> median{};     // NaN where missing; all NaN for a gap
  std::array<float, kQuantities> deviation{};  // NaN where missing
  float lon_deg = 0.0F;                        // east longitude of the station, NaN when unknown
  std::int32_t solutions = -1;   // solutions behind the statistics; -1 when unknown (DVL)
  std::uint16_t station = 0;     // index into DriftData::stations
  std::uint8_t bin = 0;          // 1..25 from the table; 0 when unknown (DVL)
  std::uint8_t coordinates = 0;  // index into DriftData::coordinates
};

struct DriftData {
  std::vector<std::string> stations;     // codes, in order of first appearance
  std::vector<std::string> coordinates;  // "Geo", "Com", "CGm" or "", in order of appearance
  std::vector<DriftPoint> points;        // in time order; the same time keeps the reading order
  // Several DVL lines of one station share one interval start (bins the line cannot tell apart).
  bool dvl_lines_share_a_time = false;

  std::uint16_t station_index(std::string_view code);
  std::uint8_t coordinates_index(std::string_view label);
};

// The points in time order (stable), and the note of DVL lines that share a time.
void finish_reading(DriftData& data);

// What the command line chooses: stations and bins (empty: all), a time window [from, to).
struct Selection {
  std::vector<std::string> stations;
  std::vector<int> bins;  // applies to table rows only: a DVL line has no bin
  std::optional<double> from_s;
  std::optional<double> to_s;
};
// Keeps the points the selection chooses; stations no point refers to stay in the list.
void apply_selection(const Selection& selection, DriftData& data);

// A series: the points of one station and one bin, drawn in one colour.
struct Series {
  std::uint16_t station = 0;
  std::uint8_t bin = 0;
  // "KR835"; "KR835 bin 3" when the station has several bins, "bin 3" when it is the only
  // station; "DVL" for its DVL lines beside bins of a table.
  std::string label;
};
// The series of the points, ordered by station code and bin, and for each point its series.
struct SeriesSet {
  std::vector<Series> series;
  std::vector<std::uint8_t> of_point;  // parallel to DriftData::points
};
SeriesSet series_of(const DriftData& data);

// At most this many series are told apart on one panel (the colours of kSeriesColours).
inline constexpr std::size_t kMaxSeries = 8;

// The time a point is drawn at: UT, or local solar time (UT + east longitude / 15 h, the
// longitude taken into -180..180).
double shown_time(const DriftPoint& point, bool local_time);
// The first station (by code) whose points lack a longitude, when local time is asked for.
std::optional<std::string> station_without_longitude(const DriftData& data);

// "2024-04-08", "2024-04-08T16", "2024-04-08T16:09", "2024-04-08T16:09:13", with an optional
// "Z" (UTC is the only zone): the seconds since 1970-01-01 00:00 UTC. `end_of_day` makes a date
// without a time stand for the end of that day (the next midnight), as --to reads it.
std::optional<double> parse_utc_time(std::string_view text, bool end_of_day);
// "KR835,JJ433" into its codes; "1,3-5" into 1, 3, 4, 5 (1..25). Nothing for an empty item or a
// bin outside 1..25.
std::optional<std::vector<std::string>> parse_station_list(std::string_view text);
std::optional<std::vector<int>> parse_bin_list(std::string_view text);

}  // namespace qorv::figure
