// Time values and time texts.
#include "util/time_code.h"

#include <algorithm>
#include <cassert>

#include "util/numeric.h"
#include "util/text_field.h"

namespace qorv::util {

double PARSETIME(std::span<const std::int16_t> d) {
  assert(d.size() >= 11 && "PARSETIME needs 11 digits");
  // Because a year is a flat 365 days, day 366 of one year gives the same value as day 1 of the
  // next. Digits 2,4,0,9,9,1,6,0,9,1,3 (year 24, day 99, 16:09:13) give 756864000 + 8553600 +
  // 57600 + 540 + 13 = 765475753.
  return (10.0 * d[0] + d[1]) * 31536000.0 + (100.0 * d[2] + 10.0 * d[3] + d[4]) * 86400.0 +
         (10.0 * d[5] + d[6]) * 3600.0 + (10.0 * d[7] + d[8]) * 60.0 + 10.0 * d[9] + d[10];
}

std::string CTIMELTT(std::span<const std::int16_t> d) {
  assert(d.size() >= 11 && "CTIMELTT needs 11 digits");
  // Digits 0 to 9, as they nearly always are, stand in their columns as they are.
  if (std::all_of(d.begin(), d.begin() + 11, [](std::int16_t v) { return v >= 0 && v <= 9; })) {
    std::string text = "20yy ddd hh:mm:ss";
    // Zero-based places of the letters in the template; the century, blanks and colons between
    // them stay untouched.
    static constexpr std::size_t kColumns[11] = {2, 3, 5, 6, 7, 9, 10, 12, 13, 15, 16};
    for (std::size_t i = 0; i < 11; ++i) text[kColumns[i]] = static_cast<char>('0' + d[i]);
    return text;
  }
  static const Layout kTimeText{"('20', 2I1, 1X, 3I1, 1X, 2I1, ':', 2I1, ':', 2I1)"};
  // The layout gives the 17 characters of a time text.
  return format_line(kTimeText,
                     {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10]});
}

double PARCTIME(std::string_view text) {
  static constexpr std::size_t kPositions[11] = {3, 4, 6, 7, 8, 10, 11, 13, 14, 16, 17};
  std::int16_t d[11] = {};
  for (std::size_t i = 0; i < 11; ++i) {
    std::size_t p = kPositions[i] - 1;
    // A position past the end of a short text reads as a blank, which is below '0' and so becomes
    // digit 0 in the next step.
    int v = p < text.size() ? static_cast<unsigned char>(text[p]) - '0' : ' ' - '0';
    d[i] = static_cast<std::int16_t>(v < 0 ? 0 : v);
  }
  return PARSETIME(d);
}

long long time_text_number(std::string_view text, int column, int width) {
  FieldCursor cursor(text);
  cursor.skip(column - 1);
  const long long value = cursor.read_int(width);
  return cursor.ok() ? value : 0;
}

std::string time_field(std::string_view text17) {
  return fixed_text(text17.substr(0, kTimeTextLength), kTimeFieldLength);
}

std::string round_to_grid(std::string_view text, double grid_step) {
  std::string base = fixed_text(text, kTimeTextLength);
  if (grid_step <= 0.0) return base;
  std::int32_t k = IROUND(grid_step / 60.0);
  // Keeps the divisor below from being zero when the step is a small fraction of a minute.
  if (k < 1) k = 1;
  FieldCursor c(base);
  // Passes the year, the day and their blanks, so the cursor stands on the hour.
  c.skip(9);
  auto hour = c.read_int(2);
  c.skip(1);
  auto minute = c.read_int(2);
  c.skip(1);
  auto second = c.read_int(2);
  float m = static_cast<float>(minute) + static_cast<float>(second) / 60.0F;
  // Only the minutes are rounded, so the grid starts anew each hour. With a step of 300 s, k is 5
  // and 16:09:13 gives m of about 9.22, a quotient of 1.84 cut to 1, and minute 5: 16:05:00.
  auto rounded = static_cast<long long>(trunc_to_int(m / static_cast<float>(k))) * k;
  static const Layout kGrid{"(A9, I2.2, ':', I2.2, ':', I2.2)"};
  return format_line(kGrid, {std::string_view(base).substr(0, 9), hour, rounded, 0});
}

std::string CTIME_(int option, const RunTimes& times) {
  switch (option) {
    case 1:
      return times.RecordTimeText.substr(0, kTimeTextLength);
    case 2:
      return times.IntervalStartText.substr(0, kTimeTextLength);
    case 5:
      return round_to_grid(times.IntervalStartText, times.GridStep);
    default:
      // The trailing blank brings the message to the 17 characters of a time text.
      return "CTIME:Bad option ";
  }
}

char SUNRIZE(std::string_view) { return ' '; }

}  // namespace qorv::util
