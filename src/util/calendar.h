// UTC dates and times by the Gregorian calendar: a day of the year and a time of day as seconds
// since 1970-01-01 00:00 UTC, and those seconds as an ISO 8601 text.
#pragma once

#include <string>

namespace qorv::util {

// Days from 1970-01-01 to a Gregorian date (month 1..12, day 1..31; negative before 1970).
long long days_from_civil(long long year, unsigned month, unsigned day);

struct CivilDate {
  long long year = 1970;
  unsigned month = 1;
  unsigned day = 1;
};
// The Gregorian date of a day counted from 1970-01-01 (day 0).
CivilDate civil_from_days(long long days);

// Seconds since 1970-01-01 00:00 UTC of a day of the year (1 = 1 January; 0 is 31 December of the
// year before, and a day past the year's end runs on into the next) and a time of day (hours,
// minutes and seconds beyond their range run on into the next unit).
double utc_seconds(long long year, long long day_of_year, long long hour, long long minute,
                   long long second);

// "2024-04-08T16:09:13Z": the whole second of `seconds` since 1970-01-01 00:00 UTC (rounded down).
std::string iso8601_utc(double seconds);

}  // namespace qorv::util
