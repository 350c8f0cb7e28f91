// Tests of the UTC calendar: days of the year as seconds since 1970 and ISO 8601 texts.
#include "util/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace qorv::util {
namespace {

TEST(Calendar, SecondsSince1970AndTheirText) {
  struct Case {
    long long year, day, hour, minute, second;
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {1970, 1, 0, 0, 0, 0.0, "1970-01-01T00:00:00Z"},
      {1970, 2, 0, 0, 1, 86401.0, "1970-01-02T00:00:01Z"},
      {1969, 365, 23, 59, 59, -1.0, "1969-12-31T23:59:59Z"},
      {2024, 99, 16, 9, 13, 1712592553.0, "2024-04-08T16:09:13Z"},
      {2000, 60, 0, 0, 0, 951782400.0, "2000-02-29T00:00:00Z"},   // a leap year by the 400 rule
      {2100, 60, 0, 0, 0, 4107542400.0, "2100-03-01T00:00:00Z"},  // no leap year by the 100 rule
      {2024, 366, 12, 0, 0, 1735646400.0, "2024-12-31T12:00:00Z"},
      {1999, 0, 0, 0, 0, 915062400.0, "1998-12-31T00:00:00Z"},  // day 0: the day before 1 January
      {2023, 366, 0, 0, 0, 1704067200.0, "2024-01-01T00:00:00Z"},    // past the end: the next year
      {2024, 99, 23, 59, 60, 1712620800.0, "2024-04-09T00:00:00Z"},  // second 60 runs on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const double s = utc_seconds(c.year, c.day, c.hour, c.minute, c.second);
    EXPECT_DOUBLE_EQ(s, c.seconds);
    EXPECT_EQ(iso8601_utc(s), c.text);
  }
  EXPECT_EQ(iso8601_utc(0.75), "1970-01-01T00:00:00Z");
  EXPECT_EQ(iso8601_utc(-0.25), "1969-12-31T23:59:59Z");
}

TEST(Calendar, DaysAndDatesRoundTrip) {
  for (long long day = -800000; day <= 800000; day += 997) {
    const CivilDate d = civil_from_days(day);
    ASSERT_EQ(days_from_civil(d.year, d.month, d.day), day) << day;
    ASSERT_GE(d.month, 1U);
    ASSERT_LE(d.month, 12U);
    ASSERT_GE(d.day, 1U);
    ASSERT_LE(d.day, 31U);
  }
}

}  // namespace
}  // namespace qorv::util
