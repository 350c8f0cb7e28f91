// Time values (seconds, double precision) and 17-character time texts of the soundings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qorv::util {

// A time text: 'YYYY DDD HH:MM:SS' (17 characters). Run records keep it in a 23-character field:
// the 17 characters followed by 6 blanks.
inline constexpr std::size_t kTimeTextLength = 17;
inline constexpr std::size_t kTimeFieldLength = 23;

// PARSETIME: seconds of 11 time digits (year of the century, day of the year, hour, minute,
// second); every year counts 365 days. `digits` must hold at least 11 values.
double PARSETIME(std::span<const std::int16_t> digits);
// CTIMELTT: the 17-character text of 11 time digits; a digit above 9 prints as "*".
std::string CTIMELTT(std::span<const std::int16_t> digits);
// PARCTIME: seconds of a time text (digits at positions 3-4, 6-8, 10-11, 13-14, 16-17; a character
// below "0" counts as 0).
double PARCTIME(std::string_view text);
// A time text padded with blanks to the 23-character field.
std::string time_field(std::string_view text17);

// The run times kept by the processing driver.
struct RunTimes {
  double RecordTime = 0.0;
  std::string RecordTimeText = std::string(kTimeFieldLength, ' ');
  double PreviousRecordTime = 0.0;
  std::string PreviousRecordTimeText = std::string(kTimeFieldLength, ' ');
  double IntervalStartTime = 0.0;
  std::string IntervalStartText = std::string(kTimeFieldLength, ' ');
  double RunStartTime = 0.0;
  double RunEndTime = 1.0e27;
  double GridStep = 0.0;  // seconds; 0 when the fixed time grid is not set
};

// The whole number in columns column..column + width - 1 (1-based) of a time text; 0 when they
// hold no number.
long long time_text_number(std::string_view text, int column, int width);

// CTIME (spelt CTIME_: <termios.h> defines CTIME as a macro): option 1 the record time text, 2 the
// interval start text, 5 the interval start rounded down to the grid with the seconds set to 0
// (unchanged when GridStep <= 0); any other option gives "CTIME:Bad option ". Always 17
// characters.
std::string CTIME_(int option, const RunTimes& times);
// The grid rounding of CTIME_ option 5 applied to any time text.
std::string round_to_grid(std::string_view text, double grid_step);

// SUNRIZE: the sunrise mark of the report lines, always one blank.
char SUNRIZE(std::string_view time_text);

}  // namespace qorv::util
