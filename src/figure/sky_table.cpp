// The source and velocity tables read back for the sky maps.
#include "figure/sky_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "figure/drift_data.h"
#include "util/text_file.h"

namespace qorv::figure {
namespace {

// The place of each named column in the header row; false when one is missing (its name in
// `missing`).
template <std::size_t N>
bool find_columns(const std::vector<std::string>& header, const std::array<const char*, N>& names,
                  std::array<std::size_t, N>& at, std::string& missing) {
  // The leftmost column is taken when the header repeats a name. After a false return `at` is
  // filled only up to the missing name and must not be used.
  for (std::size_t i = 0; i < N; ++i) {
    const auto it = std::find(header.begin(), header.end(), names[i]);
    if (it == header.end()) {
      missing = names[i];
      return false;
    }
    at[i] = static_cast<std::size_t>(it - header.begin());
  }
  return true;
}

// strtod also reports where it stopped, and that must be the end of the text: "4.5" passes, "4.5x"
// does not. The isfinite test turns away "nan", "inf" and an overflow such as "1e999".
std::optional<double> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// On success `file` stands just past the header row, so the caller's next read_line gives the
// first data row.
bool open_table(const std::string& path, util::TextInFile& file, std::vector<std::string>& header,
                SkyTableError& error) {
  if (!file.open(path)) {
    error = {path, file.open_error(), {}};
    return false;
  }
  std::string line;
  if (!file.read_line(line)) {
    error = {path, 0, "the file is empty"};
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  header = csv_fields(line);
  return true;
}

// The order must match SourceColumn below: find_columns puts the place of name i in at[i], and
// rows are read as f[at[kZenith]].
const std::array<const char*, 7> kSourceColumns{
    "station", "time", "interval_start", "zenith_deg", "azimuth_deg", "los_velocity_mps", "status"};
enum SourceColumn : std::uint8_t { kStation, kTime, kStart, kZenith, kAzimuth, kVelocity, kStatus };

// The rows of one interval as they are read.
class IntervalBuilder {
 public:
  // A fresh SkyInterval is assigned because the one held may have been moved out, or may hold the
  // rows of an interval given up. end_s begins at the start, so add() can only move it later.
  void begin(const std::string& station, const std::string& start_text, double start_s) {
    interval_ = SkyInterval{};
    interval_.station = station;
    interval_.start_text = start_text;
    interval_.start_s = start_s;
    interval_.end_s = start_s;
  }
  void add(const std::vector<std::string>& f, const std::array<std::size_t, 7>& at) {
    SkyInterval& in = interval_;
    ++in.total;
    if (const auto t = parse_utc_time(f[at[kTime]], false)) in.end_s = std::max(in.end_s, *t);
    SkySource s;
    const std::string& status = f[at[kStatus]];
    s.stored = status == "stored";
    if (s.stored) {
      ++in.stored;
    } else {
      // The position in `reasons` becomes the source's reason index: the statuses image, no_bin,
      // image give indices 0, 1, 0 and counts 2 and 1.
      auto it = std::find_if(in.reasons.begin(), in.reasons.end(),
                             [&](const SkyReason& r) { return r.status == status; });
      if (it == in.reasons.end()) {
        in.reasons.push_back({status, 0});
        // push_back may move the vector's storage and leave `it` dangling, so it is taken again.
        it = in.reasons.end() - 1;
      }
      ++it->count;
      // The index must fit a uint8_t: the 256th status and those after it share 255, though their
      // counts stay separate.
      s.reason = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(it - in.reasons.begin(), 255));
    }
    const auto zenith = number(f[at[kZenith]]);
    const auto azimuth = number(f[at[kAzimuth]]);
    if (!zenith || !azimuth) return;  // beyond the map's edge: counted, not drawn
    s.zenith_deg = static_cast<float>(*zenith);
    s.azimuth_deg = static_cast<float>(*azimuth);
    s.los_velocity_mps = static_cast<float>(number(f[at[kVelocity]]).value_or(0.0));
    in.sources.push_back(s);
  }
  SkyInterval& interval() { return interval_; }

 private:
  SkyInterval interval_;
};

// Field `index` of a row without quotes; empty when it has fewer fields.
std::string_view plain_field(std::string_view row, std::size_t index) {
  // Each turn steps past one comma: for index 1 in "a,b,c" `begin` becomes 2 and the field ends at
  // the comma at 3, giving "b". The result is a view into the row's own text.
  std::size_t begin = 0;
  for (std::size_t i = 0; i < index; ++i) {
    begin = row.find(',', begin);
    if (begin == std::string_view::npos) return {};
    ++begin;
  }
  const std::size_t end = row.find(',', begin);
  return row.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

}  // namespace

// One pass with a quoted flag: a,"b,""c""" gives the two fields a and b,"c". No row is refused: an
// empty one gives a single empty field, and a quote left open takes the rest of the row, commas
// included.
std::vector<std::string> csv_fields(std::string_view row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < row.size() && row[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A change of interval_start is what ends an interval, so its rows must stand together. They
// gather in `current` and reach `out` through close(). True with no intervals in `out` means the
// selection took none.
bool read_sky_sources(const std::string& path, const SkySelection& selection, SkyRead& out,
                      SkyTableError& error) {
  util::TextInFile file;
  std::vector<std::string> header;
  if (!open_table(path, file, header, error)) return false;
  std::array<std::size_t, 7> at{};
  std::string missing;
  if (!find_columns(header, kSourceColumns, at, missing)) {
    error = {path, 0, "not a source table of qorv --sources (no column '" + missing + "')"};
    return false;
  }
  // The fewest fields a row needs for the places in `at` to be valid indices.
  const std::size_t width = *std::max_element(at.begin(), at.end()) + 1;

  out = SkyRead{};
  IntervalBuilder current;
  bool open = false;     // rows of the interval in `current` are kept
  bool skipping = true;  // the rows of the interval being read are not wanted
  std::string start;     // the interval being read
  std::string line;
  auto close = [&] {
    if (open) out.intervals.push_back(std::move(current.interval()));
    open = false;
  };
  std::vector<std::string> f;
  while (file.read_line(line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The interval start alone decides whether a row is wanted: the row is split only then.
    const bool quoted = line.find('"') != std::string::npos;
    bool split = quoted;  // f holds this row's fields
    std::string_view this_start;
    if (quoted) {
      f = csv_fields(line);
      if (f.size() < width) continue;
      this_start = f[at[kStart]];
    } else {
      this_start = plain_field(line, at[kStart]);
    }
    if (start.empty() || this_start != start) {
      // A new interval: is it wanted?
      start = this_start;
      const auto start_s = parse_utc_time(start, false);
      if (selection.at_s) {
        // With starts 16:00, 16:04 and 16:08 and a wanted time of 16:05, 16:00 is begun, 16:04
        // replaces it and 16:08 ends the loop; the close() after the loop then keeps 16:04.
        if (!start_s || *start_s > *selection.at_s) {
          skipping = true;
          if (open) break;  // the interval holding the time is complete
          continue;
        }
        open = false;  // a later start still at or before the time takes its place
        skipping = false;
      } else {
        // The finished interval must be pushed before the page is counted, or the size test below
        // would be one short.
        close();
        // The table is in time order: past the span's end, or with the page full, it is done.
        if (start_s && selection.to_s && *start_s > *selection.to_s) break;
        const bool in_span = start_s && (!selection.from_s || *start_s >= *selection.from_s);
        // With 12 intervals kept, only a 13th start inside the span sets `more`; a page that is
        // exactly full leaves it false.
        if (in_span && out.intervals.size() >= kSkyPanels) {
          out.more = true;
          break;
        }
        skipping = !in_span;
      }
      if (!skipping) {
        if (!split) {
          f = csv_fields(line);
          split = true;
        }
        if (f.size() < width) {
          skipping = true;
          continue;
        }
        // start_s holds a value here: both branches above clear `skipping` only for a start that
        // parsed.
        current.begin(f[at[kStation]], start, *start_s);
        open = true;
      }
    }
    if (skipping) continue;
    if (!split) f = csv_fields(line);
    if (f.size() >= width) current.add(f, at);
  }
  // Pushes the interval still open at the file's end or at the break for at_s. After a break in
  // the span branch `open` is already false, so nothing is added twice.
  close();
  return true;
}

bool read_sky_drift(const std::string& path, std::vector<SkyInterval>& intervals,
                    SkyTableError& error) {
  util::TextInFile file;
  std::vector<std::string> header;
  if (!open_table(path, file, header, error)) return false;
  const std::array<const char*, 5> kColumns{"station", "time", "bin", "vh_mps", "az_deg"};
  std::array<std::size_t, 5> at{};
  std::string missing;
  if (!find_columns(header, kColumns, at, missing)) {
    error = {path, 0, "not a velocity table of qorv --csv (no column '" + missing + "')"};
    return false;
  }
  const std::size_t width = *std::max_element(at.begin(), at.end()) + 1;
  std::string line;
  while (file.read_line(line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = csv_fields(line);
    if (f.size() < width) continue;
    const auto speed = number(f[at[3]]);
    const auto azimuth = number(f[at[4]]);
    // `known` stays false, so a later row of the same time can still supply the drift: with bin 1
    // empty and 6.18 m/s in bin 2, the interval gets bin 2.
    if (!speed || !azimuth) continue;  // no solution
    for (SkyInterval& in : intervals) {
      // Times are matched as text, not as parsed values, so both tables must spell them alike.
      if (in.drift.known || in.start_text != f[at[1]] || in.station != f[at[0]]) continue;
      in.drift.known = true;
      in.drift.bin = static_cast<int>(number(f[at[2]]).value_or(0.0));
      in.drift.speed_mps = *speed;
      in.drift.azimuth_deg = *azimuth;
    }
  }
  return true;
}

}  // namespace qorv::figure
