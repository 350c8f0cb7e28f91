// Time values, time texts and the grid rounding.
#include "util/time_code.h"

#include <gtest/gtest.h>

#include <array>

namespace qorv::util {
namespace {

// Checks that times held as eleven single digits, as seconds and as 17-character texts agree, and
// that rounding to a grid goes down. The digits helper splits its numbers for the tests: 10, 231,
// 7, 5, 0 gives 1 0, 2 3 1, 0 7, 0 5, 0 0.
std::array<std::int16_t, 11> digits(int yy, int ddd, int hh, int mm, int ss) {
  return {static_cast<std::int16_t>(yy / 10),   static_cast<std::int16_t>(yy % 10),
          static_cast<std::int16_t>(ddd / 100), static_cast<std::int16_t>(ddd / 10 % 10),
          static_cast<std::int16_t>(ddd % 10),  static_cast<std::int16_t>(hh / 10),
          static_cast<std::int16_t>(hh % 10),   static_cast<std::int16_t>(mm / 10),
          static_cast<std::int16_t>(mm % 10),   static_cast<std::int16_t>(ss / 10),
          static_cast<std::int16_t>(ss % 10)};
}

TEST(TimeCode, ValuesAndTexts) {
  auto d = digits(10, 231, 7, 5, 0);
  // A year counts as 365 days (31536000 seconds), and the day number is used as it is, not less
  // one.
  EXPECT_DOUBLE_EQ(PARSETIME(d), 10 * 31536000.0 + 231 * 86400.0 + 7 * 3600.0 + 5 * 60.0);
  EXPECT_EQ(CTIMELTT(d), "2010 231 07:05:00");
  EXPECT_DOUBLE_EQ(PARCTIME("2010 231 07:05:00"), PARSETIME(d));
  EXPECT_DOUBLE_EQ(PARSETIME(digits(10, 231, 7, 6, 0)) - PARSETIME(d), 60.0);
  EXPECT_DOUBLE_EQ(PARSETIME(digits(11, 1, 0, 0, 0)) - PARSETIME(digits(10, 365, 23, 59, 59)), 1.0);
  EXPECT_DOUBLE_EQ(PARCTIME(std::string(17, ' ')), 0.0);
  EXPECT_DOUBLE_EQ(PARCTIME("0" + std::string(16, ' ')), 0.0);
  std::array<std::int16_t, 11> big = digits(10, 231, 7, 5, 0);
  // Index 6 is the second digit of the hour. A value that does not fit one column shows as '*' and
  // leaves the other columns in place.
  big[6] = 12;
  EXPECT_EQ(CTIMELTT(big), "2010 231 0*:05:00");
}

TEST(TimeCode, Ctime) {
  RunTimes t;
  t.RecordTimeText = time_field("2010 231 07:05:00");
  t.IntervalStartText = time_field("2010 231 07:44:59");
  EXPECT_EQ(CTIME_(1, t), "2010 231 07:05:00");
  EXPECT_EQ(CTIME_(2, t), "2010 231 07:44:59");
  EXPECT_EQ(CTIME_(5, t), "2010 231 07:44:59");  // no grid: unchanged
  t.GridStep = 900.0;
  // 900 seconds are 15 minutes, so minute 44 goes down to 30 and the seconds become 0.
  EXPECT_EQ(CTIME_(5, t), "2010 231 07:30:00");
  // The error text has 17 characters with its last blank, as long as a time text.
  EXPECT_EQ(CTIME_(9, t), "CTIME:Bad option ");
  EXPECT_EQ(round_to_grid("2010 231 07:04:59", 300.0), "2010 231 07:00:00");
  // The grid in whole minutes: IROUND(20 / 60) = 0 is taken as 1 minute, IROUND(90 / 60) = 2.
  EXPECT_EQ(round_to_grid("2010 231 07:44:59", 20.0), "2010 231 07:44:00");
  // With a grid of 2 minutes, 45 goes down to 44.
  EXPECT_EQ(round_to_grid("2010 231 07:45:30", 90.0), "2010 231 07:44:00");
  EXPECT_EQ(SUNRIZE("x"), ' ');
}

TEST(TimeCode, TextFieldsAndTheirNumbers) {
  // A time text is held in a field of 23 columns: its 17 characters and 6 blanks.
  EXPECT_EQ(time_field("2010 231 07:05:00"), "2010 231 07:05:00      ");
  EXPECT_EQ(time_field("2010 231 07:05:00 and more"), "2010 231 07:05:00      ");
  // The start column counts from 1: the day is in columns 6 to 8, the hour in 10 and 11.
  EXPECT_EQ(time_text_number("2010 231 07:05:00", 6, 3), 231);
  EXPECT_EQ(time_text_number("2010 231 07:05:00", 10, 2), 7);
  EXPECT_EQ(time_text_number("2010 2x1 07:05:00", 6, 3), 0);  // not a number
  EXPECT_EQ(time_text_number("2010", 6, 3), 0);               // past the end: blanks
}

}  // namespace
}  // namespace qorv::util
