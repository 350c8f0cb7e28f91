// Tests of the drift points: the command line's times and lists, the selection, the series and
// local solar time.
#include "figure/drift_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "util/calendar.h"

namespace qorv::figure {
namespace {

constexpr double kDay = 86400.0;

TEST(UtcTime, DatesAndTimesOfTheCommandLine) {
  // The second argument is the day of the year: January to March 2024 take 31 + 29 + 31 = 91 days,
  // so 8 April is day 99.
  const double d = util::utc_seconds(2024, 99, 0, 0, 0);  // 2024-04-08
  struct Case {
    const char* text;
    // Moves only a bare date to the end of its day; a text that names an hour keeps that hour even
    // when this is set.
    bool end_of_day;
    std::optional<double> seconds;
  };
  // 29 February 2024 is day 60 (31 + 29), and the same date in 2023 is refused. Hour 24, one-digit
  // parts and a zone offset also give no value instead of being rounded or adjusted.
  const Case cases[] = {
      {"2024-04-08", false, d},
      {"2024-04-08", true, d + kDay},  // --to: the whole day
      {"2024-04-08T16", true, d + 16 * 3600},
      {"2024-04-08T16:09", false, d + 16 * 3600 + 9 * 60},
      {"2024-04-08T16:09:13Z", false, d + 16 * 3600 + 9 * 60 + 13},
      {"2024-04-08 16:09:13", false, d + 16 * 3600 + 9 * 60 + 13},
      {"2024-02-29", false, util::utc_seconds(2024, 60, 0, 0, 0)},
      {"2023-02-29", false, std::nullopt},
      {"2024-13-01", false, std::nullopt},
      {"2024-04-08T24:00", false, std::nullopt},
      {"2024-4-8", false, std::nullopt},
      {"2024-04-08T16:9", false, std::nullopt},
      {"2024-04-08+02:00", false, std::nullopt},
      {"", false, std::nullopt},
      {"yesterday", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_utc_time(c.text, c.end_of_day), c.seconds);
  }
}

TEST(Lists, StationsAndBins) {
  EXPECT_EQ(parse_station_list("KR835"), (std::vector<std::string>{"KR835"}));
  EXPECT_EQ(parse_station_list("KR835,JJ433"), (std::vector<std::string>{"KR835", "JJ433"}));
  // An empty item, here after the trailing comma, makes the whole list invalid; the good code
  // before it is not kept.
  EXPECT_EQ(parse_station_list("KR835,"), std::nullopt);
  EXPECT_EQ(parse_bin_list("3"), (std::vector<int>{3}));
  // The range gives 3, 4 and 5, and the separate 4 merges with it, so each bin appears once.
  EXPECT_EQ(parse_bin_list("1,3-5,4"), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(parse_bin_list("25"), (std::vector<int>{25}));
  // Bins run from 1 to 25 and a range must ascend; one bad item refuses the list.
  for (const char* bad : {"0", "26", "5-3", "1,,2", "-3", "a", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_bin_list(bad), std::nullopt);
  }
}

// Makes a point but does not add it to data.points; the caller does. The station is stored as an
// index obtained from `data`, so the point has meaning only together with that same object.
DriftPoint point(DriftData& data, const std::string& station, int bin, double time_s,
                 float lon = 126.3F) {
  DriftPoint p;
  p.station = data.station_index(station);
  p.bin = static_cast<std::uint8_t>(bin);
  p.time_s = time_s;
  p.lon_deg = lon;
  p.median.fill(1.0F);
  p.deviation.fill(0.5F);
  return p;
}

// Two stations, one of them with three sector bins; a DVL station without bins.
DriftData campaign() {
  DriftData data;
  const double t0 = util::utc_seconds(2024, 1, 0, 0, 0);
  // Four times half a day apart, at 0, 12, 24 and 36 hours, with five points each: 20 in all, 12
  // of KR835 and 4 each of JJ433 and AB123. The selection counts below rest on these numbers.
  for (int i = 0; i < 4; ++i) {
    const double t = t0 + i * kDay / 2;
    // Bins and stations go in unsorted, so a sorted series list cannot come from the order of
    // insertion.
    for (int bin : {2, 1, 3}) data.points.push_back(point(data, "KR835", bin, t));
    data.points.push_back(point(data, "JJ433", 1, t));
    data.points.push_back(point(data, "AB123", 0, t));
  }
  finish_reading(data);
  return data;
}

TEST(Series, OnePerStationAndBinOrderedByCodeAndBin) {
  const DriftData data = campaign();
  const SeriesSet set = series_of(data);
  std::vector<std::string> labels;
  for (const auto& s : set.series) labels.push_back(s.label);
  // A station of one bin is named alone; the bins of a station of several are named.
  EXPECT_EQ(labels, (std::vector<std::string>{"AB123", "JJ433", "KR835 bin 1", "KR835 bin 2",
                                              "KR835 bin 3"}));
  // of_point runs parallel to data.points; the loop below indexes both, so a length mismatch has
  // to end the test here.
  ASSERT_EQ(set.of_point.size(), data.points.size());
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    const Series& s = set.series[set.of_point[i]];
    EXPECT_EQ(s.station, data.points[i].station);
    EXPECT_EQ(s.bin, data.points[i].bin);
  }
  // The three KR835 rows at one time have bins of their own, and AB123 has one bin 0 point per
  // time, so nothing counts as shared.
  EXPECT_FALSE(data.dvl_lines_share_a_time);
}

TEST(Series, DvlLinesOfOneStationAtOneTimeAreNoted) {
  DriftData data;
  data.points.push_back(point(data, "KR835", 0, 100.0));
  data.points.push_back(point(data, "KR835", 0, 200.0));
  finish_reading(data);
  EXPECT_FALSE(data.dvl_lines_share_a_time);
  // The repeated time is not next to its twin: 200 lies between them. Calling finish_reading again
  // after adding points brings the flag up to date.
  data.points.push_back(point(data, "KR835", 0, 100.0));
  finish_reading(data);
  EXPECT_TRUE(data.dvl_lines_share_a_time);
}

TEST(Selection, StationsBinsAndTimeWindow) {
  const double t0 = util::utc_seconds(2024, 1, 0, 0, 0);
  struct Case {
    const char* name;
    Selection selection;
    std::size_t points;
  };
  // The fields are stations, bins, from and to; an empty one does not restrict. Bin 2 keeps 4
  // points of KR835 and the 4 DVL points of AB123, making 8. From 12 hours on, three times of five
  // points remain, 15; before 24 hours, two times, 10; both limits leave one time, 5.
  const Case cases[] = {
      {"all", {}, 20},
      {"one station", {{"KR835"}, {}, {}, {}}, 12},
      {"stations", {{"JJ433", "AB123"}, {}, {}, {}}, 8},
      {"an unknown station", {{"XX000"}, {}, {}, {}}, 0},
      // A DVL line has no bin: the bins choose among table rows only.
      {"a bin", {{}, {2}, {}, {}}, 8},
      {"bins of a station", {{"KR835"}, {1, 3}, {}, {}}, 8},
      {"from", {{}, {}, t0 + kDay / 2, {}}, 15},
      {"to, not including it", {{}, {}, {}, t0 + kDay}, 10},
      {"a window", {{}, {}, t0 + kDay / 2, t0 + kDay}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // apply_selection removes points from the data it is given, so each case needs a fresh set.
    DriftData data = campaign();
    apply_selection(c.selection, data);
    EXPECT_EQ(data.points.size(), c.points);
  }
}

TEST(LocalTime, UtPlusEastLongitudeOverFifteen) {
  DriftData data;
  const double noon = util::utc_seconds(2024, 1, 12, 0, 0);
  const double evening = util::utc_seconds(2024, 1, 23, 0, 0);
  struct Case {
    double ut;
    float lon;
    double local;
  };
  // Fifteen degrees make an hour, so one degree is 240 s and 179 degrees are 11 h 56 min.
  // Longitudes are first brought into the range above -180 up to 180: 270 becomes -90, and -180
  // becomes 180, which is why both signs of 180 give plus 12 hours.
  const Case cases[] = {
      {noon, 0.0F, noon},
      {noon, 90.0F, noon + 6 * 3600},
      {noon, -45.0F, noon - 3 * 3600},
      {noon, 270.0F, noon - 6 * 3600},  // 270 E is 90 W
      // Across midnight into the next day, and across the date line: 179 E and 179 W lie two
      // degrees apart but almost a day apart in local time.
      {evening, 30.0F, evening + 2 * 3600},
      {noon, 179.0F, noon + 179.0 * 240},
      {noon, -179.0F, noon - 179.0 * 240},
      {noon, 180.0F, noon + 12 * 3600},
      {noon, -180.0F, noon + 12 * 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lon);
    const DriftPoint p = point(data, "KR835", 1, c.ut, c.lon);
    EXPECT_DOUBLE_EQ(shown_time(p, true), c.local);
    EXPECT_EQ(shown_time(p, false), c.ut);
  }
}

TEST(LocalTime, AStationWithoutLongitudeIsNamed) {
  DriftData data = campaign();
  EXPECT_EQ(station_without_longitude(data), std::nullopt);
  // ZZ999 is added first, yet JJ433 is the one named, so the answer does not follow the order of
  // the points. One point without a longitude is enough, although the other JJ433 points have
  // theirs.
  data.points.push_back(point(data, "ZZ999", 1, 0.0, std::nanf("")));
  data.points.push_back(point(data, "JJ433", 1, 0.0, std::nanf("")));
  EXPECT_EQ(station_without_longitude(data), "JJ433");
}

}  // namespace
}  // namespace qorv::figure
