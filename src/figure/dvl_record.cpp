// The DVL V2 line read back, column by column.
#include "figure/dvl_record.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "util/calendar.h"

namespace qorv::figure {

namespace {

// Checks a line's fixed layout first and then converts its fields, giving up at the first thing
// that does not fit. parse_dvl_line trims the line end, tests length, separators and punctuation,
// and after that cuts fields by their 1-based column numbers without further bounds checks. The
// small helpers each read one kind of field and report failure by returning false. A record is
// returned whole or not at all.
constexpr std::string_view kRecordType = "DVL V2";
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Columns first..first + width - 1 (1-based) of a line known to hold kDvlLineLength columns.
std::string_view columns(std::string_view line, std::size_t first, std::size_t width) {
  return line.substr(first - 1, width);
}

std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

bool all_of(std::string_view text, char c) {
  return !text.empty() && text.find_first_not_of(c) == std::string_view::npos;
}

// A number field: right-aligned digits with an optional sign and point, or asterisks (NaN).
bool read_number(std::string_view field, double& value) {
  // Every column has to be an asterisk; a field that mixes asterisks with digits or blanks fails
  // as a number below.
  if (all_of(field, '*')) {
    value = kMissing;
    return true;
  }
  const std::string_view text = trimmed(field);
  if (text.empty() || text.find(' ') != std::string_view::npos || text.front() == '+') return false;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The number must use up the whole text. The finite test is needed because from_chars also
  // accepts "inf" and "nan".
  return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

// An unsigned whole number of exactly `field`'s digits (the zero-padded time fields).
bool read_digits(std::string_view field, int& value) {
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    // Cannot overflow: the widest field read this way is the year with four digits.
    value = value * 10 + (c - '0');
  }
  return !field.empty();
}

}  // namespace

std::optional<DvlRecord> parse_dvl_line(std::string_view line) {
  // The CR goes first because it stands behind any extra blanks: 182 columns, two blanks and a CR
  // come down to 182.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  while (line.size() > kDvlLineLength && line.back() == ' ') line.remove_suffix(1);
  // From here on every index up to 181 exists, which the column reads below rely on.
  if (line.size() != kDvlLineLength || !line.starts_with(kRecordType)) return std::nullopt;
  // The blank columns between the fields, and the punctuation of the date and time.
  for (std::size_t c : {7U, 11U, 17U, 23U, 29U, 40U, 44U, 153U}) {
    if (line[c - 1] != ' ') return std::nullopt;
  }
  // These are 0-based: index 33 is column 34, between year and month.
  if (line[33] != '/' || line[36] != '/' || line[46] != ':' || line[49] != ':') {
    return std::nullopt;
  }

  DvlRecord r;
  r.header_digits = std::string(columns(line, 8, 3));
  for (char c : r.header_digits) {
    if ((c < '0' || c > '9') && c != '*') return std::nullopt;
  }
  r.station = std::string(columns(line, 12, 5));
  while (!r.station.empty() && r.station.back() == ' ') r.station.pop_back();
  r.coordinates = std::string(columns(line, 154, 3));

  int month = 0;
  int day = 0;
  // The year may be padded with blanks and is trimmed; the other fields need a digit in every
  // column.
  if (!read_digits(trimmed(columns(line, 30, 4)), r.year) ||
      !read_digits(columns(line, 35, 2), month) || !read_digits(columns(line, 38, 2), day) ||
      !read_digits(columns(line, 41, 3), r.day_of_year) ||
      !read_digits(columns(line, 45, 2), r.hour) || !read_digits(columns(line, 48, 2), r.minute) ||
      !read_digits(columns(line, 51, 2), r.second)) {
    return std::nullopt;
  }
  // Day 0 passes, for the day of the year as for the day of the month, and so does second 60, a
  // leap second.
  if (month < 1 || month > 12 || day > 31 || r.day_of_year > 366 || r.hour > 23 || r.minute > 59 ||
      r.second > 60) {
    return std::nullopt;
  }
  r.time_s = util::utc_seconds(r.year, r.day_of_year, r.hour, r.minute, r.second);

  struct NumberField {
    std::size_t first;
    std::size_t width;
    double* value;
  };
  // First column and width of each number. The entries from 53 on follow one another except for
  // the gap of columns 153-156, and the last, 176 with width 7, ends at column 182.
  const NumberField numbers[] = {
      {18, 5, &r.position1},      {24, 5, &r.position2},      {53, 10, &r.vx.median},
      {63, 10, &r.vx.deviation},  {73, 10, &r.vy.median},     {83, 10, &r.vy.deviation},
      {93, 10, &r.az.median},     {103, 10, &r.az.deviation}, {113, 10, &r.vh.median},
      {123, 10, &r.vh.deviation}, {133, 10, &r.vz.median},    {143, 10, &r.vz.deviation},
      {157, 6, &r.range_min_km},  {163, 6, &r.range_max_km},  {169, 7, &r.freq_min_mhz},
      {176, 7, &r.freq_max_mhz},
  };
  for (const auto& f : numbers) {
    if (!read_number(columns(line, f.first, f.width), *f.value)) return std::nullopt;
  }
  return r;
}

}  // namespace qorv::figure
