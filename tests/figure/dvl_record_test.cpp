// Tests of the DVL V2 line read back: every field of a line qorv wrote, and the lines that are not
// DVL V2 lines.
#include "figure/dvl_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "util/calendar.h"

namespace qorv::figure {
namespace {

// The DVL line of the bundled example (tests/golden/cases/real-dvl).
const std::string kExample =
    "DVL V2 991 KR835  33.4 126.3 2024/04/08 099 16:09:13      4.42      2.05      4.03      1.92  "
    "   43.08     10.49      6.18      2.41     -0.41      0.14 Geo   150   615   4.30   4.65";

// `line` with `text` written over its columns from `column` (1-based) on.
std::string with(std::string line, std::size_t column, const std::string& text) {
  line.replace(column - 1, text.size(), text);
  return line;
}

TEST(DvlLine, EveryFieldOfALineQorvWrote) {
  ASSERT_EQ(kExample.size(), kDvlLineLength);
  const auto r = parse_dvl_line(kExample);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->header_digits, "991");
  EXPECT_EQ(r->station, "KR835");
  EXPECT_DOUBLE_EQ(r->position1, 33.4);
  EXPECT_DOUBLE_EQ(r->position2, 126.3);
  EXPECT_EQ(r->year, 2024);
  EXPECT_EQ(r->day_of_year, 99);
  EXPECT_EQ(r->hour, 16);
  EXPECT_EQ(r->minute, 9);
  EXPECT_EQ(r->second, 13);
  EXPECT_DOUBLE_EQ(r->time_s, 1712592553.0);  // 2024-04-08T16:09:13Z
  EXPECT_DOUBLE_EQ(r->vx.median, 4.42);
  EXPECT_DOUBLE_EQ(r->vx.deviation, 2.05);
  EXPECT_DOUBLE_EQ(r->vy.median, 4.03);
  EXPECT_DOUBLE_EQ(r->vy.deviation, 1.92);
  EXPECT_DOUBLE_EQ(r->az.median, 43.08);
  EXPECT_DOUBLE_EQ(r->az.deviation, 10.49);
  EXPECT_DOUBLE_EQ(r->vh.median, 6.18);
  EXPECT_DOUBLE_EQ(r->vh.deviation, 2.41);
  EXPECT_DOUBLE_EQ(r->vz.median, -0.41);
  EXPECT_DOUBLE_EQ(r->vz.deviation, 0.14);
  EXPECT_EQ(r->coordinates, "Geo");
  EXPECT_DOUBLE_EQ(r->range_min_km, 150.0);
  EXPECT_DOUBLE_EQ(r->range_max_km, 615.0);
  EXPECT_DOUBLE_EQ(r->freq_min_mhz, 4.30);
  EXPECT_DOUBLE_EQ(r->freq_max_mhz, 4.65);
}

TEST(DvlLine, LineEndsTrailingBlanksAndAsterisks) {
  EXPECT_TRUE(parse_dvl_line(kExample + "\r").has_value());
  EXPECT_TRUE(parse_dvl_line(kExample + "   ").has_value());
  // A value too wide for its field is asterisks: the line stays, the value is missing.
  const auto wide = parse_dvl_line(with(kExample, 53, "**********"));
  ASSERT_TRUE(wide.has_value());
  EXPECT_TRUE(std::isnan(wide->vx.median));
  EXPECT_DOUBLE_EQ(wide->vx.deviation, 2.05);
  const auto digits = parse_dvl_line(with(kExample, 8, "*9*"));
  ASSERT_TRUE(digits.has_value());
  EXPECT_EQ(digits->header_digits, "*9*");
  // A short station code keeps its letters; blank coordinates stay blank.
  const auto blank = parse_dvl_line(with(with(kExample, 12, "AB   "), 154, "   "));
  ASSERT_TRUE(blank.has_value());
  EXPECT_EQ(blank->station, "AB");
  EXPECT_EQ(blank->coordinates, "   ");
}

TEST(DvlLine, LinesThatAreNotDvlV2Lines) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"another version", with(kExample, 1, "DVL V1")},
      {"lower case", with(kExample, 1, "dvl v2")},
      {"one column short", kExample.substr(0, kDvlLineLength - 1)},
      {"text after the last field", kExample + " x"},
      {"letters in a velocity", with(kExample, 53, "      4.4x")},
      {"a blank inside a number", with(kExample, 53, "     4 .42")},
      {"a blank number field", with(kExample, 53, "          ")},
      {"an exponent", with(kExample, 53, "    4.4e+0")},
      {"a separator column not blank", with(kExample, 153, "x")},
      {"a date without slashes", with(kExample, 30, "2024-04-08")},
      {"a time without colons", with(kExample, 45, "16.09.13")},
      {"hour 24", with(kExample, 45, "24")},
      {"minute 60", with(kExample, 48, "60")},
      {"month 13", with(kExample, 35, "13")},
      {"day of year 367", with(kExample, 41, "367")},
      {"a letter for a header digit", with(kExample, 8, "9a1")},
      {"a sky-map header line",
       " 1  5.1 24099160913FFFD782050000000500800460427099114207200088010"},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_dvl_line(line).has_value());
  }
}

TEST(DvlLine, DayOfTheYearCountsNotTheMonthAndDayBesideIt) {
  // Day 0 prints as month 01, day 00: the time is 31 December of the year before.
  const auto day0 = parse_dvl_line(with(kExample, 30, "2011/01/00 000"));
  ASSERT_TRUE(day0.has_value());
  EXPECT_DOUBLE_EQ(day0->time_s, util::utc_seconds(2010, 365, 16, 9, 13));
}

}  // namespace
}  // namespace qorv::figure
