// The drift values of a figure: series, selection, local time and the command line's texts.
#include "figure/drift_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "util/calendar.h"

namespace qorv::figure {

namespace {

// Turns what was read into what a figure can draw: points in time order, narrowed by the command
// line's choice, then grouped into one series per station and bin. Points carry small indices into
// the lists of station codes and coordinate labels, so those lists grow at the end and are not
// reordered here. series_of has to run after the sorting and the selection, because its of_point
// runs parallel to the points as they stand at that moment. The parsers at the end turn option
// texts into the values a Selection holds.
constexpr double kSecondsPerDay = 86400.0;

// Digits only, exactly `field`'s width.
bool read_int(std::string_view field, int& value) {
  // from_chars alone would take a minus sign and stop quietly at a letter, so "-3" and "3x" are
  // refused here.
  if (field.empty() || field.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  // A run of digits too long for an int comes back as an error, not as a wrapped number.
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc{} && end == field.data() + field.size();
}

// Yields one item more than there are separators, empty ones included: "1,,3" gives "1", "" and
// "3", and an empty text gives one empty item. The list parsers rely on this to refuse stray
// commas.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t at = text.find(separator);
    items.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return items;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::uint16_t DriftData::station_index(std::string_view code) {
  const auto it = std::find(stations.begin(), stations.end(), code);
  if (it != stations.end()) return static_cast<std::uint16_t>(it - stations.begin());
  stations.emplace_back(code);
  return static_cast<std::uint16_t>(stations.size() - 1);
}

std::uint8_t DriftData::coordinates_index(std::string_view label) {
  const auto it = std::find(coordinates.begin(), coordinates.end(), label);
  if (it != coordinates.end()) return static_cast<std::uint8_t>(it - coordinates.begin());
  // More than 255 labels cannot come from a DVL line's three columns in practice; the last one
  // stands for the rest.
  if (coordinates.size() == 255) return 254;
  coordinates.emplace_back(label);
  return static_cast<std::uint8_t>(coordinates.size() - 1);
}

void finish_reading(DriftData& data) {
  // The loop below compares neighbours, and equal times stand together only once the points are
  // sorted.
  std::stable_sort(data.points.begin(), data.points.end(),
                   [](const DriftPoint& a, const DriftPoint& b) { return a.time_s < b.time_s; });
  for (std::size_t i = 1; i < data.points.size(); ++i) {
    const DriftPoint& a = data.points[i - 1];
    const DriftPoint& b = data.points[i];
    if (a.bin == 0 && b.bin == 0 && a.station == b.station && a.time_s == b.time_s) {
      data.dvl_lines_share_a_time = true;
      break;
    }
  }
}

void apply_selection(const Selection& selection, DriftData& data) {
  // With no station asked for, all flags start true and the loop changes nothing; otherwise they
  // start false and the loop raises those named. A code that the data lacks has no effect.
  std::vector<bool> station_chosen(data.stations.size(), selection.stations.empty());
  for (std::size_t i = 0; i < data.stations.size(); ++i) {
    if (std::find(selection.stations.begin(), selection.stations.end(), data.stations[i]) !=
        selection.stations.end()) {
      station_chosen[i] = true;
    }
  }
  const auto chosen = [&](const DriftPoint& p) {
    if (!station_chosen[p.station]) return false;
    // A point with bin 0 passes whatever bins are chosen, as its bin is unknown.
    if (p.bin != 0 && !selection.bins.empty() &&
        std::find(selection.bins.begin(), selection.bins.end(), p.bin) == selection.bins.end()) {
      return false;
    }
    if (selection.from_s && p.time_s < *selection.from_s) return false;
    // The end is exclusive, so two windows that meet at midnight do not both take the midnight
    // point.
    if (selection.to_s && p.time_s >= *selection.to_s) return false;
    return true;
  };
  // erase_if keeps the order of the points that stay, so they remain sorted by time.
  std::erase_if(data.points, [&](const DriftPoint& p) { return !chosen(p); });
}

SeriesSet series_of(const DriftData& data) {
  std::map<std::pair<std::string, int>, std::size_t> keys;
  for (const DriftPoint& p : data.points)
    keys.emplace(std::pair{data.stations[p.station], p.bin}, 0);
  SeriesSet set;
  std::map<std::string, int> bins_of_station;
  // The keys are distinct, so this counts bins and not points. A lone station with bins 0 and 3
  // gets the labels "DVL" and "bin 3".
  for (const auto& [key, unused] : keys) ++bins_of_station[key.first];
  // One station: its bins are named alone (the title names the station).
  const bool one_station = bins_of_station.size() == 1;
  std::size_t index = 0;
  for (auto& [key, slot] : keys) {
    slot = index++;
    Series s;
    s.station = static_cast<std::uint16_t>(
        std::find(data.stations.begin(), data.stations.end(), key.first) - data.stations.begin());
    s.bin = static_cast<std::uint8_t>(key.second);
    const std::string station = key.first.empty() ? std::string("(no station)") : key.first;
    if (bins_of_station[key.first] > 1) {
      const std::string bin =
          key.second == 0 ? std::string("DVL") : "bin " + std::to_string(key.second);
      s.label = one_station ? bin : station + " " + bin;
    } else {
      s.label = station;
    }
    set.series.push_back(std::move(s));
  }
  // A small table from (station, bin) to its series: stations x 26 bins.
  std::vector<std::uint8_t> table(data.stations.size() * 26, 0);
  // Each station has a row of 26 for bins 0 to 25: station 2 with bin 3 sits at 2 * 26 + 3 = 55.
  // This spares a map lookup with a string key for every point.
  for (std::size_t i = 0; i < set.series.size(); ++i) {
    table[set.series[i].station * 26U + set.series[i].bin] =
        static_cast<std::uint8_t>(std::min<std::size_t>(i, 255));
  }
  set.of_point.reserve(data.points.size());
  for (const DriftPoint& p : data.points) set.of_point.push_back(table[p.station * 26U + p.bin]);
  return set;
}

double shown_time(const DriftPoint& point, bool local_time) {
  // Without a longitude the point stays at its UT time even when local time is asked for.
  if (!local_time || !std::isfinite(point.lon_deg)) return point.time_s;
  // fmod leaves a value between -360 and 360, so one turn either way is enough. 285 becomes -75,
  // which moves the time by -18000 s, five hours back; -180 becomes 180.
  double lon = std::fmod(static_cast<double>(point.lon_deg), 360.0);
  if (lon > 180.0) lon -= 360.0;
  if (lon <= -180.0) lon += 360.0;
  return point.time_s + lon * 240.0;  // 15 degrees an hour: 240 s a degree
}

std::optional<std::string> station_without_longitude(const DriftData& data) {
  std::optional<std::string> first;
  for (const DriftPoint& p : data.points) {
    if (std::isfinite(p.lon_deg)) continue;
    const std::string& code = data.stations[p.station];
    // The points are in time order, so all of them are searched for the lowest code. One point
    // without a longitude is enough to name its station.
    if (!first || code < *first) first = code;
  }
  return first;
}

std::optional<double> parse_utc_time(std::string_view text, bool end_of_day) {
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length is tested first, which keeps text[4] and text[7] inside the text.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !read_int(text.substr(0, 4), year) ||
      !read_int(text.substr(5, 2), month) || !read_int(text.substr(8, 2), day)) {
    return std::nullopt;
  }
  const bool date_only = text.size() == 10;
  if (!date_only) {
    // "T16", "T16:09", "T16:09:13"
    const std::string_view time = text.substr(10);
    if (time.size() != 3 && time.size() != 6 && time.size() != 9) return std::nullopt;
    if (time[0] != 'T' && time[0] != 't' && time[0] != ' ') return std::nullopt;
    if (!read_int(time.substr(1, 2), hour)) return std::nullopt;
    if (time.size() >= 6 && (time[3] != ':' || !read_int(time.substr(4, 2), minute))) {
      return std::nullopt;
    }
    if (time.size() == 9 && (time[6] != ':' || !read_int(time.substr(7, 2), second))) {
      return std::nullopt;
    }
  }
  // The day has no upper limit here; the conversion there and back below settles that.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const long long days =
      util::days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // A day past its month's end (2023-02-29) is no date.
  const util::CivilDate back = util::civil_from_days(days);
  if (back.month != static_cast<unsigned>(month) || back.day != static_cast<unsigned>(day)) {
    return std::nullopt;
  }
  double seconds = static_cast<double>(days) * kSecondsPerDay + hour * 3600.0 + minute * 60.0 +
                   static_cast<double>(second);
  // Together with the exclusive end of the selection, "2024-04-08" as an end takes in the whole of
  // that day. A text with a time is left as it is.
  if (date_only && end_of_day) seconds += kSecondsPerDay;
  return seconds;
}

std::optional<std::vector<std::string>> parse_station_list(std::string_view text) {
  std::vector<std::string> codes;
  for (std::string_view item : split(text, ',')) {
    if (item.empty()) return std::nullopt;
    codes.emplace_back(item);
  }
  return codes;
}

std::optional<std::vector<int>> parse_bin_list(std::string_view text) {
  std::vector<int> bins;
  for (std::string_view item : split(text, ',')) {
    const std::size_t dash = item.find('-');
    int first = 0;
    int last = 0;
    if (dash == std::string_view::npos) {
      if (!read_int(item, first)) return std::nullopt;
      last = first;
    } else if (!read_int(item.substr(0, dash), first) || !read_int(item.substr(dash + 1), last)) {
      return std::nullopt;
    }
    // As first may not exceed last, these tests bound both ends; "5-3" is refused, not turned
    // round.
    if (first < 1 || last > 25 || first > last) return std::nullopt;
    for (int b = first; b <= last; ++b) {
      // Overlaps are taken once, in order of first mention: "3-5,4,1" gives 3, 4, 5, 1.
      if (std::find(bins.begin(), bins.end(), b) == bins.end()) bins.push_back(b);
    }
  }
  return bins;
}

}  // namespace qorv::figure
