// Tests of the drift figure: the format by name, the time axis, the title lines and the pictures.
#include "figure/drift_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

TEST(TimeAxis, TicksOnWholeMinutesHoursAndDays) {
  struct Case {
    const char* name;
    double first_s, last_s;
    double tick_s;
  };
  const Case cases[] = {
      {"one record", k20240408 + 16 * 3600 + 553, k20240408 + 16 * 3600 + 553, 600},
      {"an hour", k20240408 + 3600, k20240408 + 7200, 600},
      {"a day", k20240408, k20240408 + kDay - 300, 10800},
      {"a week", k20240408, k20240408 + 7 * kDay, kDay},
      {"a year", k20240408, k20240408 + 365 * kDay, 7257600},
      {"ten years", k20240408, k20240408 + 3650 * kDay, 62899200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TimeAxis axis = time_axis(c.first_s, c.last_s);
    EXPECT_EQ(axis.tick_s, c.tick_s);
    EXPECT_LE(axis.first_s, c.first_s);
    EXPECT_GE(axis.last_s, c.last_s);
    EXPECT_GE(axis.last_s - axis.first_s, 3600.0);
    const double ticks = (axis.last_s - axis.first_s) / axis.tick_s;
    EXPECT_LE(ticks, 10.5);
    // Both ends on minor ticks, which lie on whole minutes.
    const double minor = axis.tick_s / axis.minor_ticks;
    EXPECT_EQ(std::fmod(minor, 60.0), 0.0);
    EXPECT_EQ(std::fmod(axis.first_s, minor), 0.0);
    EXPECT_EQ(std::fmod(axis.last_s, minor), 0.0);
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
  EXPECT_EQ(day.tick_format, "%H:%M");
  // Ticks of whole days carry the date themselves.
  const TimeAxis week = time_axis(k20240408, k20240408 + 7 * kDay);
  EXPECT_EQ(week.tick_format, "%Y-%m-%d");
  EXPECT_TRUE(week.date_labels_s.empty());
  EXPECT_EQ(time_axis(k20240408, k20240408 + 365 * kDay).tick_format, "%Y-%m");
  EXPECT_EQ(time_axis(k20240408, k20240408 + 3650 * kDay).tick_format, "%Y");
  // Within one day: one date.
  EXPECT_EQ(time_axis(k20240408 + 3600, k20240408 + 7200).date_labels_s.size(), 1U);
}

TEST(TimeTexts, DateAndTimeOfDayInUt) {
  EXPECT_EQ(date_text(0.0), "1970-01-01");
  EXPECT_EQ(date_text(-1.0), "1969-12-31");
  EXPECT_EQ(date_text(util::utc_seconds(2024, 60, 12, 0, 0)), "2024-02-29");
  EXPECT_EQ(time_of_day_text(util::utc_seconds(2024, 99, 16, 9, 59)), "16:09");
  EXPECT_EQ(time_of_day_text(-60.0), "23:59");
}

DvlRecord record(const std::string& station, double time_s, const std::string& coordinates) {
  DvlRecord r;
  r.station = station;
  r.time_s = time_s;
  r.coordinates = coordinates;
  r.vx = {4.4, 2.0};
  r.vy = {-3.0, 1.0};
  r.vz = {0.2, 0.1};
  r.vh = {5.3, 1.5};
  r.az = {315.0, 20.0};
  return r;
}

TEST(FigureTitle, StationDateSpanAndCoordinates) {
  const double t = k20240408 + 16 * 3600 + 553;
  const std::vector<DvlRecord> one{record("KR835", t, "Geo")};
  EXPECT_EQ(default_title(one), "KR835 ionospheric drift");
  EXPECT_EQ(figure_subtitle(one, false), "2024-04-08 16:09 UT  ·  Geo coordinates");
  EXPECT_EQ(figure_subtitle(one, true),
            "station KR835  ·  2024-04-08 16:09 UT  ·  Geo coordinates");

  const std::vector<DvlRecord> day{record("KR835", t, "Geo"), record("KR835", t + 3600, "Geo")};
  EXPECT_EQ(figure_subtitle(day, false), "2024-04-08 16:09 to 17:09 UT  ·  Geo coordinates");

  const std::vector<DvlRecord> days{record("KR835", t, "Geo"), record("JJ433", t + kDay, "CGm"),
                                    record("KR835", t + 2 * kDay, "   ")};
  EXPECT_EQ(default_title(days), "KR835, JJ433 ionospheric drift");
  EXPECT_EQ(figure_subtitle(days, true),
            "stations KR835, JJ433  ·  2024-04-08 16:09 to 2024-04-10 16:09 UT  ·  Geo, CGm "
            "coordinates");
  const std::vector<DvlRecord> unnamed{record("", t, "   ")};
  EXPECT_EQ(default_title(unnamed), "Ionospheric drift");
  EXPECT_EQ(figure_subtitle(unnamed, true), "2024-04-08 16:09 UT");
}

// A day of records, one missing value among them (asterisks in the line).
std::vector<DvlRecord> a_day() {
  std::vector<DvlRecord> records;
  for (int i = 0; i < 48; ++i) {
    DvlRecord r = record("KR835", k20240408 + i * 1800.0, "Geo");
    r.vx.median = 20.0 * std::cos(i / 7.6);
    r.az.median = std::fmod(i * 15.0, 360.0);
    if (i == 5) r.vy.median = std::nan("");
    records.push_back(r);
  }
  return records;
}

TEST(DriftPicture, SvgIsWellFormed) {
  const std::string svg = draw_drift_figure(a_day(), PictureFormat::kSvg, "");
  qorv::test::XmlReader reader(svg);
  const auto root = reader.document();
  ASSERT_NE(root, nullptr) << reader.error();
  EXPECT_EQ(root->name, "svg");
  EXPECT_EQ(root->attributes.at("width"), "800pt");
  EXPECT_EQ(root->attributes.at("height"), "1000pt");
}

TEST(DriftPicture, PngIs1600PixelsWide) {
  const test::PngFrame png =
      test::png_frame(draw_drift_figure(a_day(), PictureFormat::kPng, "A title"));
  EXPECT_TRUE(png.whole);
  EXPECT_EQ(png.width, 1600U);
  EXPECT_EQ(png.height, 2000U);
}

TEST(DriftPicture, PdfIsOnePage) {
  const std::string pdf = draw_drift_figure(a_day(), PictureFormat::kPdf, "");
  EXPECT_TRUE(test::pdf_whole(pdf));
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 800 1000 ]"), std::string::npos);
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
}

TEST(DriftPicture, OneRecordAndMissingValuesDraw) {
  std::vector<DvlRecord> one{record("KR835", k20240408, "Geo")};
  one[0].vx.median = std::nan("");
  one[0].vh.deviation = std::nan("");
  const std::string svg = draw_drift_figure(one, PictureFormat::kSvg, "");
  qorv::test::XmlReader reader(svg);
  EXPECT_NE(reader.document(), nullptr) << reader.error();
}

}  // namespace
}  // namespace qorv::figure
