// The velocity table read back by the names of its columns.
#include "figure/velocity_table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "util/text_file.h"

namespace qorv::figure {

namespace {

// NaN compares unequal even to itself, so == cannot find a missing value.
constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// The columns a drift point is made of, by name; the first two and the ten velocity columns must
// be there.
enum Column : std::size_t {
  // The order is used in arithmetic: each median is followed by its deviation, so kVxMedian + 2 *
  // q reaches the pairs in turn, q = 1 giving 4 and 5, kVyMedian and kVyDeviation. kColumnNames
  // must keep the same order.
  kStation,
  kTime,
  kVxMedian,
  kVxDeviation,
  kVyMedian,
  kVyDeviation,
  kAzMedian,
  kAzDeviation,
  kVhMedian,
  kVhDeviation,
  kVzMedian,
  kVzDeviation,
  kRequired,  // the columns before this one are required
  kBin = kRequired,
  kSolutions,
  kLongitude,
  kCoordinates,
  kColumns,
};
constexpr std::array<std::string_view, kColumns> kColumnNames{
    "station", "time",      "vx_mps",          "vx_sd_mps",  "vy_mps", "vy_sd_mps",
    "az_deg",  "az_sd_deg", "vh_mps",          "vh_sd_mps",  "vz_mps", "vz_sd_mps",
    "bin",     "solutions", "station_lon_deg", "coordinates"};
constexpr std::size_t kAbsent = std::numeric_limits<std::size_t>::max();

std::string_view without_line_end(std::string_view line) {
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Where each column stands in the header's fields; kAbsent for a column the table lacks.
std::array<std::size_t, kColumns> column_places(const std::vector<std::string>& header) {
  std::array<std::size_t, kColumns> places{};
  places.fill(kAbsent);
  for (std::size_t i = 0; i < header.size(); ++i) {
    for (std::size_t c = 0; c < kColumns; ++c) {
      // The second test keeps the leftmost column when the header repeats a name. Names not in
      // kColumnNames are passed over.
      if (header[i] == kColumnNames[c] && places[c] == kAbsent) places[c] = i;
    }
  }
  return places;
}

bool has_required(const std::array<std::size_t, kColumns>& places) {
  for (std::size_t c = 0; c < kRequired; ++c) {
    if (places[c] == kAbsent) return false;
  }
  return true;
}

// A number field; an empty one is missing (NaN).
bool read_real(std::string_view text, float& value) {
  if (text.empty()) {
    value = kMissing;
    return true;
  }
  // from_chars takes a minus sign but no plus, so "+4.5" would fail without this.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc{} || end != text.data() + text.size()) {
    // "nan", as a table written by another tool may hold.
    if (text == "nan" || text == "NaN" || text == "NAN") {
      value = kMissing;
      return true;
    }
    return false;
  }
  value = static_cast<float>(v);
  return true;
}

// The whole text must be digits with an optional minus, so "7.0" and "+7" fail. Negative numbers
// pass; the callers check the range.
bool read_whole(std::string_view text, long long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

std::optional<double> read_time(std::string_view text) {
  // A zero offset adds nothing to a UTC time and is dropped; another offset stays in the text for
  // parse_utc_time to judge.
  if (text.ends_with("+00:00")) text.remove_suffix(6);
  return parse_utc_time(text, false);
}

}  // namespace

// Each turn of the outer loop takes one field and leaves `i` on its comma or at the end. In "a,"
// the comma is stepped over and the next turn adds an empty field, so two come out; an empty line
// gives one. A quote inside a field that does not start with one is kept as plain text. After a
// false return `fields` holds only those before the bad one.
bool split_csv_row(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t i = 0;
  for (;;) {
    std::string field;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;  // the quote is not closed
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      const std::size_t end = std::min(line.find(',', i), line.size());
      field.assign(line.substr(i, end - i));
      i = end;
    }
    fields.push_back(std::move(field));
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

bool is_velocity_table_header(std::string_view line) {
  line = without_line_end(line);
  if (!line.starts_with("station,")) return false;
  std::vector<std::string> fields;
  return split_csv_row(line, fields) && has_required(column_places(fields));
}

bool read_velocity_table(const std::string& path, DriftData& data,
                         std::vector<SkippedLine>& skipped, DvlInputError& error) {
  util::TextInFile file;
  if (!file.open(path)) {
    error = {path, file.open_error()};
    return false;
  }
  std::string header;
  // An empty file gives true with nothing added.
  if (file.read_line(header)) read_velocity_rows(file, header, data, skipped);
  return true;
}

// Appends to `data` and `skipped` without clearing them, so the rows of several tables can be
// gathered. `ok` turns false at the first bad field, and the checks after it are then passed over.
void read_velocity_rows(util::TextInFile& file, std::string_view header, DriftData& data,
                        std::vector<SkippedLine>& skipped) {
  std::vector<std::string> fields;
  std::array<std::size_t, kColumns> places{};
  places.fill(kAbsent);
  std::size_t width = 0;
  if (split_csv_row(without_line_end(header), fields)) {
    places = column_places(fields);
    width = fields.size();
  }
  // A successful split gives at least one field, so a width of 0 matches no row: each non-blank
  // row is noted as skipped and none is indexed at kAbsent.
  if (!has_required(places)) width = 0;  // no row can be read
  const std::string& path = file.path();
  std::string line;
  while (file.read_line(line)) {
    const std::string_view row = without_line_end(line);
    if (row.find_first_not_of(" \t") == std::string_view::npos) continue;
    DriftPoint p;
    // The equal count makes each place found in the header a valid index into this row.
    bool ok = split_csv_row(row, fields) && fields.size() == width;
    std::optional<double> time;
    if (ok) time = read_time(fields[places[kTime]]);
    ok = ok && time.has_value();
    for (std::size_t q = 0; ok && q < kQuantities; ++q) {
      ok = read_real(fields[places[kVxMedian + 2 * q]], p.median[q]) &&
           read_real(fields[places[kVxDeviation + 2 * q]], p.deviation[q]);
    }
    long long whole = 0;
    if (ok && places[kBin] != kAbsent) {
      ok = read_whole(fields[places[kBin]], whole) && whole >= 1 && whole <= 25;
      p.bin = static_cast<std::uint8_t>(whole);
    } else if (ok) {
      p.bin = 1;
    }
    if (ok && places[kSolutions] != kAbsent) {
      ok = read_whole(fields[places[kSolutions]], whole) && whole >= 0;
      // Capped at 2 to the power 30, 1073741824, so that the count fits an int32_t.
      p.solutions = static_cast<std::int32_t>(std::min<long long>(whole, 1LL << 30));
    }
    p.lon_deg = kMissing;
    if (ok && places[kLongitude] != kAbsent) ok = read_real(fields[places[kLongitude]], p.lon_deg);
    if (!ok) {
      skipped.push_back({path, file.line_number()});
      continue;
    }
    p.time_s = *time;
    // Reached only by rows that passed the checks above, so a skipped row leaves `data` untouched.
    p.station = data.station_index(fields[places[kStation]]);
    p.coordinates = data.coordinates_index(
        places[kCoordinates] != kAbsent ? std::string_view(fields[places[kCoordinates]]) : "");
    // The point is still pushed with its time and station, so the gap keeps its place in the
    // series.
    if (p.solutions == 0) {
      p.median.fill(kMissing);
      p.deviation.fill(kMissing);
    }
    data.points.push_back(p);
  }
}

}  // namespace qorv::figure
