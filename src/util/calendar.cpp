// Gregorian dates from and to day counts, after the well-known era arithmetic: 400 years of the
// Gregorian calendar are exactly 146097 days, so a date reduces to its day within the era.
#include "util/calendar.h"

#include <cmath>
#include <cstdio>

namespace qorv::util {

namespace {
constexpr long long kDaysPerEra = 146097;          // 400 Gregorian years
constexpr long long kDaysFrom0000To1970 = 719468;  // from 0000-03-01, the era's first day
constexpr double kSecondsPerDay = 86400.0;
}  // namespace

long long days_from_civil(long long year, unsigned month, unsigned day) {
  // Years run from 1 March, so the leap day is the last day of a year.
  const long long y = month <= 2 ? year - 1 : year;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(y - era * 400);  // 0..399
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // 0..146096
  return era * kDaysPerEra + static_cast<long long>(day_of_era) - kDaysFrom0000To1970;
}

CivilDate civil_from_days(long long days) {
  const long long z = days + kDaysFrom0000To1970;
  const long long era = (z >= 0 ? z : z - (kDaysPerEra - 1)) / kDaysPerEra;
  const auto day_of_era = static_cast<unsigned>(z - era * kDaysPerEra);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;  // the month counted from March, 0..11
  CivilDate date;
  date.day = day_of_year - (153 * mp + 2) / 5 + 1;
  date.month = mp < 10 ? mp + 3 : mp - 9;
  date.year = static_cast<long long>(year_of_era) + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

double utc_seconds(long long year, long long day_of_year, long long hour, long long minute,
                   long long second) {
  const long long day = days_from_civil(year, 1, 1) + day_of_year - 1;
  return static_cast<double>(day) * kSecondsPerDay + static_cast<double>(hour) * 3600.0 +
         static_cast<double>(minute) * 60.0 + static_cast<double>(second);
}

std::string iso8601_utc(double seconds) {
  const double whole = std::floor(seconds);
  const auto day = static_cast<long long>(std::floor(whole / kSecondsPerDay));
  const auto in_day = static_cast<long long>(whole - static_cast<double>(day) * kSecondsPerDay);
  const CivilDate date = civil_from_days(day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", date.year, date.month,
                date.day, in_day / 3600, in_day / 60 % 60, in_day % 60);
  return text;
}

}  // namespace qorv::util
