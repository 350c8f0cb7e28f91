// Tests of the rule that tells the DVL lines without a measurement.
#include "figure/measured_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qorv::figure {
namespace {

// A line of `station` at minute `minute` whose ten values are `v`, `v` + 1, ...
DvlRecord line(const std::string& station, int minute, double v) {
  DvlRecord r;
  r.station = station;
  r.minute = minute;
  r.time_s = 60.0 * minute;
  r.vx = {v, v + 1};
  r.vy = {v + 2, v + 3};
  r.az = {v + 4, v + 5};
  r.vh = {v + 6, v + 7};
  r.vz = {v + 8, v + 9};
  return r;
}

DvlRecord zeros(const std::string& station, int minute) {
  DvlRecord r = line(station, minute, 0.0);
  r.vx = r.vy = r.az = r.vh = r.vz = {0.0, 0.0};
  return r;
}

TEST(MeasuredLines, SeriesAsTheyAreWritten) {
  constexpr double kAsterisks = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<DvlRecord> lines;
    std::vector<bool> measured;
  };
  DvlRecord one_zero = line("KR835", 2, 10.0);
  one_zero.vz.median = 0.0;
  DvlRecord asterisks = line("KR835", 1, 10.0);
  asterisks.vh.median = kAsterisks;
  DvlRecord asterisks_again = asterisks;
  asterisks_again.minute = 2;
  asterisks_again.time_s = 120.0;
  const std::vector<Case> cases = {
      {"zeros before the first solution, then measurements",
       {zeros("KR835", 0), zeros("KR835", 1), line("KR835", 2, 10.0), line("KR835", 3, 11.0)},
       {false, false, true, true}},
      {"an interval without sources repeats the line before",
       {line("KR835", 0, 10.0), line("KR835", 1, 10.0), line("KR835", 2, 10.0),
        line("KR835", 3, 12.0)},
       {true, false, false, true}},
      {"one value zero is a measurement", {line("KR835", 1, 10.0), one_zero}, {true, true}},
      // Two bins an interval; the interval at minute 2 has no sources and repeats bin 1.
      {"the repeat of bin 1 after an interval of two bins",
       {line("KR835", 1, 10.0), line("KR835", 1, 20.0), line("KR835", 2, 10.0),
        line("KR835", 3, 20.0), line("KR835", 3, 30.0)},
       {true, true, false, true, true}},
      {"the same values in another bin of the next interval are a measurement",
       {line("KR835", 1, 10.0), line("KR835", 1, 20.0), line("KR835", 2, 30.0),
        line("KR835", 2, 10.0)},
       {true, true, true, true}},
      {"another station in between",
       {line("KR835", 1, 10.0), line("AB123", 1, 10.0), line("KR835", 2, 10.0),
        line("AB123", 2, 11.0)},
       {true, true, false, true}},
      {"asterisks never repeat", {asterisks, asterisks_again}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuredLines rule;
    std::vector<bool> measured;
    for (const DvlRecord& r : c.lines) measured.push_back(rule.measured(r));
    EXPECT_EQ(measured, c.measured);
  }
}

}  // namespace
}  // namespace qorv::figure
