// The drift figure: stacked panels of Vx, Vy, Vz, the horizontal speed and the azimuth over a
// shared UT time axis, drawn with PLplot into an SVG, PNG or PDF picture.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figure/dvl_record.h"

namespace qorv::figure {

enum class PictureFormat { kSvg, kPng, kPdf };

// The format a file name asks for by its extension (".svg", ".png", ".pdf", in any case); nothing
// for any other name.
std::optional<PictureFormat> picture_format(std::string_view file_name);

// The time axis of a span of records: the drawn range, the spacing of the labelled ticks and of the
// minor ones between them, the ticks' label format (strftime), and where a date label goes under
// the hours (the left end, and every midnight inside; none when the ticks show dates).
struct TimeAxis {
  double first_s = 0.0;  // seconds since 1970-01-01 00:00 UTC
  double last_s = 0.0;
  double tick_s = 0.0;
  int minor_ticks = 1;  // intervals between two labelled ticks
  std::string tick_format = "%H:%M";
  std::vector<double> date_labels_s;
};
// A range of at least an hour around the records' times, padded a little and ending on minor
// ticks, with at most 10 labelled ticks on whole minutes, hours or days of UT.
TimeAxis time_axis(double first_record_s, double last_record_s);

// "2024-04-08" and "16:09" of a time in seconds since 1970-01-01 00:00 UTC.
std::string date_text(double time_s);
std::string time_of_day_text(double time_s);

// The line under the title: "2024-04-08 16:09 to 18:30 UT  ·  Geo coordinates" (the end date only
// when the day differs; every coordinate label met, in order of first appearance), and in front,
// `with_station`, "station KR835  ·  " (every station met). `records` are in time order and not
// empty.
std::string figure_subtitle(std::span<const DvlRecord> records, bool with_station);
// The title when none is given: "KR835 ionospheric drift".
std::string default_title(std::span<const DvlRecord> records);

// The picture's bytes. `records` are in time order and not empty. An empty `title` gives the
// default title, with the station left out of the line under it.
std::string draw_drift_figure(std::span<const DvlRecord> records, PictureFormat format,
                              std::string_view title);

}  // namespace qorv::figure
