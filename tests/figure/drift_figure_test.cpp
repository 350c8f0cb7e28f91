// Tests of the figures: the format by name, the time axis, the title lines, and every kind of
// figure over generated data, read back from the SVG (legend entries, points per series, the
// colour bar, text as text).
#include "figure/drift_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "figure/diurnal_figure.h"
#include "figure/figure_kinds.h"
#include "figure/map_figure.h"
#include "support/picture_check.h"
#include "support/xml_check.h"
#include "util/calendar.h"

namespace qorv::figure {
namespace {

TEST(PictureFormat, ByTheExtensionInAnyCase) {
  struct Case {
    const char* name;
    std::optional<PictureFormat> format;
  };
  const Case cases[] = {
      {"drift.svg", PictureFormat::kSvg},
      {"a/b.PNG", PictureFormat::kPng},
      {"x.Pdf", PictureFormat::kPdf},
      {"drift.jpg", std::nullopt},
      {"svg", std::nullopt},
      {"dir.svg/drift", std::nullopt},
      {"drift.svg.gz", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture_format(c.name), c.format);
  }
}

constexpr double kDay = 86400.0;
const double k20240408 = util::utc_seconds(2024, 99, 0, 0, 0);
const double k20240101 = util::utc_seconds(2024, 1, 0, 0, 0);

TEST(TimeAxis, HoursUpToTwoDaysThenCalendarBoundaries) {
  struct Case {
    const char* name;
    double first_s, last_s;
    const char* first_label;
    const char* second_label;
  };
  const double k20150101 = util::utc_seconds(2015, 1, 0, 0, 0);
  const Case cases[] = {
      {"one record", k20240408 + 16 * 3600 + 553, k20240408 + 16 * 3600 + 553, "15:40", "15:50"},
      {"an hour", k20240408 + 3600, k20240408 + 7200, "01:00", "01:10"},
      {"a day", k20240408, k20240408 + kDay - 300, "00:00", "03:00"},
      {"a week", k20240408, k20240408 + 7 * kDay, "2024-04-08", "2024-04-09"},
      // Whole dates side by side: every second day, not eleven labels running into each other.
      {"ten days", k20240101, k20240101 + 10 * kDay - 900, "2024-01-02", "2024-01-04"},
      {"a month", k20240101, k20240101 + 30 * kDay, "2024-01-01", "2024-01-06"},
      // Months on the first of the month, not steps of 84 days.
      {"a year", k20240101, k20240101 + 365 * kDay, "2024-01", "2024-03"},
      // Years on the first of January: a span from 2015-01-01 starts at the tick of 2015.
      {"ten years", k20150101, k20150101 + 3652 * kDay, "2015", "2016"},
      {"thirty years", k20150101, k20150101 + 30 * 365 * kDay, "2015", "2020"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TimeAxis axis = time_axis(c.first_s, c.last_s);
    EXPECT_LE(axis.first_s, c.first_s);
    EXPECT_GE(axis.last_s, c.last_s);
    EXPECT_GE(axis.last_s - axis.first_s, 3600.0);
    ASSERT_GE(axis.ticks_s.size(), 2U);
    EXPECT_LE(axis.ticks_s.size(), 12U);
    ASSERT_EQ(axis.labels.size(), axis.ticks_s.size());
    if (axis.labels[0].size() == 10) {
      EXPECT_LE(axis.ticks_s.size(), 8U);
    }
    EXPECT_EQ(axis.labels[0], c.first_label);
    EXPECT_EQ(axis.labels[1], c.second_label);
    for (std::size_t i = 0; i < axis.ticks_s.size(); ++i) {
      EXPECT_GE(axis.ticks_s[i], axis.first_s);
      EXPECT_LE(axis.ticks_s[i], axis.last_s);
      if (axis.ticks_s[i] - axis.first_s >= 2 * kDay) {
        // Calendar ticks lie on midnights.
        EXPECT_EQ(std::fmod(axis.ticks_s[i], kDay), 0.0) << axis.labels[i];
      }
    }
    // The minor ticks lie between and beside the labelled ones, more of them.
    EXPECT_GT(axis.minor_s.size(), axis.ticks_s.size());
  }
}

TEST(TimeAxis, DateWhereTheDayChanges) {
  // 2024-04-08 20:00 to 2024-04-10 04:00: the left end, then both midnights.
  const TimeAxis axis = time_axis(k20240408 + 20 * 3600, k20240408 + 2 * kDay + 4 * 3600);
  ASSERT_EQ(axis.date_labels_s.size(), 3U);
  EXPECT_EQ(date_text(axis.date_labels_s[0]), "2024-04-08");
  EXPECT_EQ(axis.date_labels_s[1], k20240408 + kDay);
  EXPECT_EQ(axis.date_labels_s[2], k20240408 + 2 * kDay);
  // A day starting just after the left end: its midnight takes the left end's place; the axis
  // reaches into the next day.
  const TimeAxis day = time_axis(k20240408 + 300, k20240408 + kDay - 300);
  EXPECT_LT(day.first_s, k20240408);
  EXPECT_EQ(day.date_labels_s, (std::vector<double>{k20240408, k20240408 + kDay}));
  // Ticks of whole days carry the date themselves.
  EXPECT_TRUE(time_axis(k20240408, k20240408 + 7 * kDay).date_labels_s.empty());
  // Within one day: one date.
  EXPECT_EQ(time_axis(k20240408 + 3600, k20240408 + 7200).date_labels_s.size(), 1U);
}

// A band's columns divide the day (or are whole days), so that over a year the daily cycle of the
// data does not turn into slow swings of the band's middle line.
TEST(BandColumns, DivideTheDayOrAreWholeDays) {
  const struct {
    double wanted_s, width_s;
  } cases[] = {
      {600.0, 600.0},
      {3600.0, 3600.0},
      {3601.0, 7200.0},
      {5.0 * 3600.0, 21600.0},
      {13.0 * 3600.0, 86400.0},
      {0.9 * 86400.0, 86400.0},
      {1.1 * 86400.0, 2.0 * 86400.0},
  };
  for (const auto& c : cases) {
    const double width = band_column_s(c.wanted_s);
    EXPECT_DOUBLE_EQ(width, c.width_s) << c.wanted_s;
    if (width > 3600.0) {
      EXPECT_DOUBLE_EQ(width > 86400.0 ? std::fmod(width, 86400.0) : std::fmod(86400.0, width),
                       0.0);
    }
  }
}

TEST(TimeTexts, DateAndTimeOfDayInUt) {
  EXPECT_EQ(date_text(0.0), "1970-01-01");
  EXPECT_EQ(date_text(-1.0), "1969-12-31");
  EXPECT_EQ(date_text(util::utc_seconds(2024, 60, 12, 0, 0)), "2024-02-29");
  EXPECT_EQ(time_of_day_text(util::utc_seconds(2024, 99, 16, 9, 59)), "16:09");
  EXPECT_EQ(time_of_day_text(-60.0), "23:59");
}

// ---------------------------------------------------------------------------------------------
// Generated data.

struct Station {
  const char* code;
  float lon;
};

// Points every `step_s` from `first_s` for `span_s`, for each station and bin (0: DVL lines):
// a drift that turns once round the compass in a day. Every `gap_every`th interval (0: none)
// is a gap without solutions.
DriftData generated(std::vector<Station> stations, std::vector<int> bins, double first_s,
                    double span_s, double step_s, int gap_every = 0) {
  DriftData data;
  int index = 0;
  for (double t = first_s; t < first_s + span_s; t += step_s, ++index) {
    const double turn = 2.0 * 3.14159265358979 * std::fmod(t, kDay) / kDay;
    for (const Station& s : stations) {
      for (int bin : bins) {
        DriftPoint p;
        p.time_s = t;
        p.station = data.station_index(s.code);
        p.bin = static_cast<std::uint8_t>(bin);
        p.lon_deg = s.lon;
        p.coordinates = data.coordinates_index("Geo");
        const float speed = 20.0F + 3.0F * static_cast<float>(bin);
        p.median = {speed * static_cast<float>(std::cos(turn)),
                    speed * static_cast<float>(std::sin(turn)),
                    static_cast<float>(std::fmod(turn * 180.0 / 3.14159265358979, 360.0)), speed,
                    2.0F * static_cast<float>(std::sin(2 * turn))};
        p.deviation = {2.0F, 2.0F, 10.0F, 1.5F, 0.3F};
        p.solutions = 100;
        if (gap_every > 0 && index % gap_every == gap_every - 1) {
          p.solutions = 0;
          p.median.fill(std::nanf(""));
          p.deviation.fill(std::nanf(""));
        }
        data.points.push_back(p);
      }
    }
  }
  finish_reading(data);
  return data;
}

// What an SVG of PLplot's SVG device holds, as the checks read it.
struct SvgSummary {
  std::vector<std::string> texts;  // each <text> element's characters
  struct Line {
    std::string stroke;
    std::string width;
    std::string fill;
    std::vector<std::pair<double, double>> points;
  };
  std::vector<Line> lines;  // <polyline> elements (fills are polylines with a fill)
  std::size_t bytes = 0;

  bool has_text(const std::string& text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The squares of the points: two-point lines of the colour and width.
  std::size_t squares(const std::string& colour, const std::string& width) const {
    std::size_t n = 0;
    for (const Line& l : lines) {
      n += l.stroke == colour && l.width == width && l.fill == "none" && l.points.size() == 2;
    }
    return n;
  }
  // Filled shapes of a colour within x0..x1 (page points).
  std::size_t fills_within(double x0, double x1) const {
    std::size_t n = 0;
    for (const Line& l : lines) {
      if (l.fill == "none" || l.points.empty()) continue;
      bool inside = true;
      for (const auto& [x, y] : l.points) inside = inside && x >= x0 && x <= x1;
      n += inside;
    }
    return n;
  }
};

void collect(const test::XmlElement& e, SvgSummary& summary) {
  if (e.name == "text") {
    std::string text = e.text;
    for (const auto& c : e.children) text += c.text;
    summary.texts.push_back(text);
    return;
  }
  if (e.name == "polyline") {
    SvgSummary::Line line;
    const auto get = [&](const char* name) {
      const auto it = e.attributes.find(name);
      return it == e.attributes.end() ? std::string() : it->second;
    };
    line.stroke = get("stroke");
    line.width = get("stroke-width");
    line.fill = get("fill");
    const std::string points = get("points");
    const char* s = points.c_str();
    double x = 0.0;
    double y = 0.0;
    int used = 0;
    while (std::sscanf(s, " %lf,%lf%n", &x, &y, &used) == 2) {
      line.points.emplace_back(x, y);
      s += used;
    }
    summary.lines.push_back(std::move(line));
  }
  for (const auto& c : e.children) collect(c, summary);
}

SvgSummary read_svg(const std::string& svg) {
  test::XmlReader reader(svg);
  const auto root = reader.document();
  SvgSummary summary;
  EXPECT_NE(root, nullptr) << reader.error();
  if (root == nullptr) return summary;
  EXPECT_EQ(root->name, "svg");
  EXPECT_EQ(root->attributes.at("width"), "800pt");
  EXPECT_EQ(root->attributes.at("height"), "1000pt");
  collect(*root, summary);
  summary.bytes = svg.size();
  return summary;
}

std::string hex(std::size_t series) {
  const Rgb& c = kSeriesColours[series];
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(c.r),
                static_cast<unsigned>(c.g), static_cast<unsigned>(c.b));
  return text;
}

// The stroke width of points of `size_pt` as the SVG device writes it.
std::string width(double size_pt) {
  char text[32];
  std::snprintf(text, sizeof text, "%e", size_pt);
  return text;
}

std::string draw(const char* kind, const DriftData& data, FigureOptions options = {}) {
  const FigureKind* k = find_figure_kind(kind);
  EXPECT_NE(k, nullptr);
  return k == nullptr ? std::string() : k->draw(data, series_of(data), options);
}

TEST(FigureTitle, StationDateSpanAndCoordinates) {
  const double t = k20240408 + 16 * 3600 + 553;
  DriftData one = generated({{"KR835", 126.3F}}, {1}, t, 1.0, 60.0);
  EXPECT_EQ(default_title(one), "KR835 ionospheric drift");
  EXPECT_EQ(figure_subtitle(one, false), "2024-04-08 16:09 UT  ·  Geo coordinates");
  EXPECT_EQ(figure_subtitle(one, true),
            "station KR835  ·  2024-04-08 16:09 UT  ·  Geo coordinates");

  const DriftData day = generated({{"KR835", 126.3F}}, {1}, t, 3601.0, 3600.0);
  EXPECT_EQ(figure_subtitle(day, false), "2024-04-08 16:09 to 17:09 UT  ·  Geo coordinates");

  DriftData days = generated({{"KR835", 126.3F}, {"JJ433", 126.3F}}, {1}, t, 2 * kDay + 1, kDay);
  days.points[2].coordinates = days.coordinates_index("CGm");
  days.points[4].coordinates = days.coordinates_index("");
  EXPECT_EQ(default_title(days), "KR835, JJ433 ionospheric drift");
  EXPECT_EQ(figure_subtitle(days, true),
            "stations KR835, JJ433  ·  2024-04-08 16:09 to 2024-04-10 16:09 UT  ·  Geo, CGm "
            "coordinates");
  DriftData unnamed = generated({{"", 0.0F}}, {1}, t, 1.0, 60.0);
  unnamed.points[0].coordinates = unnamed.coordinates_index("");
  EXPECT_EQ(default_title(unnamed), "Ionospheric drift");
  EXPECT_EQ(figure_subtitle(unnamed, true), "2024-04-08 16:09 UT");
}

// Every kind over a table of generated data: the legend names every series, each series is drawn
// in its own colour, text stays text.
TEST(Figures, EveryKindOverGeneratedData) {
  struct Case {
    const char* name;
    DriftData data;
    std::vector<std::string> legend;  // empty: one series, no legend
    bool local_time = false;
  };
  const std::vector<Case> cases = [] {
    std::vector<Case> c;
    c.push_back(
        {"one station, a day", generated({{"KR835", 126.3F}}, {1}, k20240408, kDay, 1800), {}});
    c.push_back({"two stations",
                 generated({{"KR835", 126.3F}, {"JJ433", 10.0F}}, {1}, k20240408, kDay, 1800),
                 {"■ JJ433", "■ KR835"}});
    c.push_back({"sector bins",
                 generated({{"KR835", 126.3F}}, {1, 2, 3}, k20240408, kDay, 1800),
                 {"■ bin 1", "■ bin 2", "■ bin 3"}});
    c.push_back(
        {"eight series: two stations of four bins",
         generated({{"KR835", 126.3F}, {"JJ433", 10.0F}}, {1, 2, 3, 4}, k20240408, kDay, 1800),
         {"■ JJ433 bin 1", "■ JJ433 bin 2", "■ JJ433 bin 3", "■ JJ433 bin 4", "■ KR835 bin 1",
          "■ KR835 bin 2", "■ KR835 bin 3", "■ KR835 bin 4"}});
    c.push_back({"DVL lines beside a table's bins",
                 generated({{"KR835", 126.3F}}, {0, 4}, k20240408, kDay, 1800),
                 {"■ DVL", "■ bin 4"}});
    c.push_back({"gaps", generated({{"KR835", 126.3F}}, {1}, k20240408, 3 * kDay, 1800, 5), {}});
    c.push_back({"a year", generated({{"KR835", 126.3F}}, {1}, k20240101, 366 * kDay, 900), {}});
    c.push_back(
        {"local time across the date line",
         generated({{"EAST1", 179.0F}, {"WEST1", -179.0F}}, {1}, k20240408, 20 * kDay, 3600),
         {"■ EAST1", "■ WEST1"},
         true});
    return c;
  }();
  for (const auto& c : cases) {
    for (const char* kind : {"series", "diurnal", "map"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + kind);
      FigureOptions options;
      options.local_time = c.local_time;
      const SvgSummary svg = read_svg(draw(kind, c.data, options));
      EXPECT_TRUE(svg.has_text(default_title(c.data)));
      for (const std::string& entry : c.legend) {
        // The map names its series over their panels.
        EXPECT_TRUE(svg.has_text(std::string(kind) == "map" ? entry.substr(4) : entry)) << entry;
      }
      if (c.legend.empty()) {
        EXPECT_EQ(svg.squares(hex(1), width(kPointPt)), 0U);
      }
      const std::string axis =
          std::string(kind) == "series" ? time_axis_label(c.local_time)
          : c.local_time ? "Hour of the day, local solar time (UT + east longitude / 15 h)"
                         : "Hour of the day, universal time (UT)";
      EXPECT_TRUE(svg.has_text(axis));
      EXPECT_LT(svg.bytes, 10U * 1000 * 1000);
      if (std::string(kind) == "map") {
        // The colour bar: its 24 levels and its label right of the panels.
        EXPECT_GE(svg.fills_within(0.88 * 800 - 1, 0.905 * 800 + 1), 24U);
        EXPECT_GE(std::count(svg.texts.begin(), svg.texts.end(), "Vz Up (m/s)"), 2);
      }
    }
  }
}

TEST(Figures, SeriesDrawsEveryPointOverDaysAndThinsThemOverAYear) {
  // Two days, two series: every finite median is a square, in each of the five panels.
  const DriftData days =
      generated({{"KR835", 126.3F}, {"JJ433", 10.0F}}, {1}, k20240408, 2 * kDay, 1800, 4);
  std::size_t finite = 0;
  for (const DriftPoint& p : days.points) finite += std::isfinite(p.median[kVx]);
  const SvgSummary svg = read_svg(draw("series", days));
  EXPECT_EQ(svg.squares(hex(0), width(kPointPt)) + svg.squares(hex(1), width(kPointPt)),
            5 * finite);
  EXPECT_EQ(svg.squares(hex(0), width(kPointPt)), svg.squares(hex(1), width(kPointPt)));
  EXPECT_TRUE(svg.has_text("points: medians; bars: ± one standard deviation"));

  // A year of 35,000 intervals: a band, and no more than the page can show.
  const DriftData year = generated({{"KR835", 126.3F}}, {1}, k20240101, 365 * kDay, 900);
  const SvgSummary banded = read_svg(draw("series", year));
  const std::size_t squares = banded.squares(hex(0), width(kBandPointPt));
  EXPECT_GT(squares, 1000U);
  EXPECT_LE(squares, 5 * kMostBandPoints);
  std::size_t bands = 0;
  for (const auto& l : banded.lines) bands += l.fill == hex(0) && l.points.size() > 100;
  EXPECT_GE(bands, 4U);  // one in each velocity panel
  EXPECT_TRUE(banded.has_text("2024-03"));
  EXPECT_FALSE(banded.has_text("2024-02"));
}

TEST(Figures, TenYearsOnYearTicks) {
  const double k20150101 = util::utc_seconds(2015, 1, 0, 0, 0);
  const DriftData years = generated({{"KR835", 126.3F}}, {1}, k20150101, 3652 * kDay, 3 * 3600);
  const SvgSummary svg = read_svg(draw("series", years));
  EXPECT_FALSE(svg.has_text("2014"));
  for (const char* year : {"2015", "2016", "2020", "2024"}) EXPECT_TRUE(svg.has_text(year)) << year;
  const SvgSummary map = read_svg(draw("map", years));
  EXPECT_TRUE(map.has_text("KR835  ·  one row every 7 days"));
  EXPECT_LT(map.bytes, 10U * 1000 * 1000);
}

TEST(Diurnal, HalfHoursOfUtOrLocalTimeAndTheDaysBehindThem) {
  // Noon UT at 179 E is 23:56 local time, at 179 W 00:04 of the day after.
  const DriftData data = generated({{"EAST1", 179.0F}, {"WEST1", -179.0F}}, {1},
                                   k20240408 + 12 * 3600, 3 * kDay, kDay);
  const SeriesSet set = series_of(data);
  const DiurnalSeries ut = diurnal_series(data, set, 0, false);
  EXPECT_EQ(ut.days[24], 3);
  const DiurnalSeries east = diurnal_series(data, set, 0, true);
  const DiurnalSeries west = diurnal_series(data, set, 1, true);
  EXPECT_EQ(east.days[47], 3);
  EXPECT_EQ(west.days[0], 3);
  EXPECT_EQ(east.days[0] + west.days[47], 0);
  EXPECT_TRUE(std::isnan(east.values[kVx][0].median));
  EXPECT_FALSE(std::isnan(east.values[kVx][47].median));
}

TEST(Diurnal, QuartilesOfTheAzimuthAboutNorth) {
  // Azimuths on both sides of north: their median is north, not south.
  DriftData data = generated({{"KR835", 126.3F}}, {1}, k20240408, 5 * kDay, kDay);
  const float azimuths[] = {350.0F, 355.0F, 2.0F, 8.0F, 12.0F};
  for (std::size_t i = 0; i < data.points.size(); ++i) data.points[i].median[kAz] = azimuths[i];
  const DiurnalSeries s = diurnal_series(data, series_of(data), 0, false);
  EXPECT_NEAR(s.values[kAz][0].median, 2.0, 1e-4);
  EXPECT_NEAR(s.values[kAz][0].lower, -5.0, 1e-4);
  EXPECT_NEAR(s.values[kAz][0].upper, 8.0, 1e-4);
}

TEST(Map, ColourScaleLimit) {
  EXPECT_EQ(map_limit({}), 1.0);
  EXPECT_EQ(map_limit({0.1F, 0.2F}), 1.0);
  std::vector<float> speeds;
  for (int i = 0; i <= 100; ++i) speeds.push_back(static_cast<float>(i) * 0.3F);
  speeds.push_back(1000.0F);  // one outlier does not set the scale
  EXPECT_EQ(map_limit(speeds), 30.0);
}

TEST(Map, RowsOfAFewDaysNamedByTheirDates) {
  // A row is a day: its left-hand labels are dates, never times of day, however few the days.
  struct Case {
    double span_s;
    std::vector<std::string> dates;
  };
  const std::vector<Case> cases = {
      {kDay, {"2024-04-08", "2024-04-09"}},
      {3 * kDay, {"2024-04-08", "2024-04-09", "2024-04-10", "2024-04-11"}},
      {6 * kDay, {"2024-04-08", "2024-04-10", "2024-04-12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span_s / kDay);
    const SvgSummary svg =
        read_svg(draw("map", generated({{"KR835", 126.3F}}, {1}, k20240408, c.span_s, 1800)));
    for (const std::string& date : c.dates) EXPECT_TRUE(svg.has_text(date)) << date;
    for (const std::string& text : svg.texts) {
      EXPECT_FALSE(text.size() == 5 && text[2] == ':') << "a time of day on the day axis: " << text;
    }
  }
}

TEST(Pictures, PngAndPdfOfEveryKind) {
  const DriftData data =
      generated({{"KR835", 126.3F}, {"JJ433", 10.0F}}, {1}, k20240408, 2 * kDay, 1800);
  for (const char* kind : {"series", "diurnal", "map"}) {
    SCOPED_TRACE(kind);
    FigureOptions png;
    png.format = PictureFormat::kPng;
    png.title = "A title";
    const test::PngFrame frame = test::png_frame(draw(kind, data, png));
    EXPECT_TRUE(frame.whole);
    EXPECT_EQ(frame.width, 1600U);
    EXPECT_EQ(frame.height, 2000U);
    FigureOptions pdf;
    pdf.format = PictureFormat::kPdf;
    const std::string bytes = draw(kind, data, pdf);
    EXPECT_TRUE(test::pdf_whole(bytes));
    EXPECT_NE(bytes.find("/MediaBox [ 0 0 800 1000 ]"), std::string::npos);
    EXPECT_NE(bytes.find("/Count 1"), std::string::npos);
  }
}

TEST(Pictures, OnePointAndMissingValuesDraw) {
  DriftData one = generated({{"KR835", 126.3F}}, {1}, k20240408, 1.0, 60.0);
  one.points[0].median[kVx] = std::nanf("");
  one.points[0].deviation[kVh] = std::nanf("");
  DriftData gap = one;
  gap.points[0].median.fill(std::nanf(""));
  for (const DriftData* data : {&one, &gap}) {
    for (const char* kind : {"series", "diurnal", "map"}) {
      SCOPED_TRACE(kind);
      read_svg(draw(kind, *data));
    }
  }
}

}  // namespace
}  // namespace qorv::figure
