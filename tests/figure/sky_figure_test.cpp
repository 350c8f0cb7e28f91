// Sky maps: the source and velocity tables read back by column name, the intervals a page takes,
// its layout and texts, and the picture's panels, colour bar and arrows.
#include "figure/sky_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "figure/drift_data.h"
#include "figure/sky_table.h"
#include "support/files.h"
#include "support/picture_check.h"
#include "support/scratch_dir.h"
#include "support/xml_check.h"

namespace qorv::figure {
namespace {

// Builds small source and velocity tables as CSV text, writes them into a scratch directory and
// checks what the readers, the layout and the drawing make of them. row() joins one line under
// this header, and three_intervals() puts such lines together into a table that several tests
// share. read_sky_sources has to come first, since read_sky_drift only adds drifts to the
// intervals already read; sky_layout and draw_sky_figure then work on those intervals. Expected
// counts, titles and times follow from the rows of three_intervals(), so a changed row there
// changes several tests.
constexpr const char* kHeader =
    "station,time,interval_start,frequency_mhz,range_km,map_x1,map_x2,zenith_deg,azimuth_deg,"
    "doppler_number,los_velocity_mps,amplitude_db,error,status,bins\r\n";

// A row of the source table: the columns the sky map reads, the others plausible.
std::string row(const char* time, const char* start, const char* zenith, const char* azimuth,
                const char* velocity, const char* status) {
  // The 15 fields must stay in the order of kHeader, because the columns are found by its names.
  // Empty zenith and azimuth strings leave two empty fields: a source without a direction. The
  // status is compared as a std::string, since comparing the two char pointers would compare
  // addresses.
  return std::string("KR835,") + time + "," + start + ",4.3,225,-1.5,-0.2," + zenith + "," +
         azimuth + ",1," + velocity + ",28,3," + status + "," +
         (std::string(status) == "stored" ? "1" : "") + "\r\n";
}

// Three intervals: the first with a source of every kind, the second crossing 16:20, the third
// of one source.
std::string three_intervals() {
  // The starts lie 720 s apart. A row's own time may be later than its interval's start, as
  // 16:10:55 is in the first interval, and that later time sets where the interval ends.
  const char* a = "2024-04-08T16:09:13Z";
  const char* b = "2024-04-08T16:21:13Z";
  const char* c = "2024-04-08T16:33:13Z";
  return std::string(kHeader) + row(a, a, "2.5", "97.5", "-0.2", "image") +
         row(a, a, "3.1", "151.9", "-0.6", "stored") +
         row("2024-04-08T16:10:55Z", a, "12.0", "0", "1.5", "stored") +
         row("2024-04-08T16:10:55Z", a, "", "", "0.4", "off_map") +
         row("2024-04-08T16:10:55Z", a, "4", "10", "0.4", "no_bin") +
         row(b, b, "5", "180", "-2", "stored") + row(b, b, "31", "270", "3", "stored") +
         row(c, c, "8", "45", "0", "doppler_min");
}

// The selection cases count their seconds from here. The result is dereferenced without a check,
// so the text must remain one that parse_utc_time accepts.
const double k1609 = *parse_utc_time("2024-04-08T16:09:13Z", false);

TEST(SkyTable, CsvFieldsWithQuotes) {
  // A comma inside quotes stays in its field, two commas side by side give an empty field, and a
  // doubled quote inside quotes gives one quote character.
  EXPECT_EQ(csv_fields("a,\"b,c\",,\"d\"\"e\""),
            (std::vector<std::string>{"a", "b,c", "", "d\"e"}));
}

TEST(SkyTable, IntervalsTheSelectionTakes) {
  test::InScratchDir dir("sky");
  test::write_file("sources.csv", three_intervals());
  struct Case {
    const char* name;
    // Its three values are, in order, a single moment, a lower bound and an upper bound; empty
    // braces leave that one unset.
    SkySelection selection;
    std::vector<std::string> starts;
  };
  // An interval holds every moment until the next start: 1000 s is 16:25:53, between the starts at
  // 720 s and 1440 s, so the second is taken although its rows are all at 16:21:13. The bounds are
  // compared with the starts: a lower bound of 60 s, 16:10:13, leaves out the first interval even
  // though it has sources at 16:10:55. The upper bound of 720 s equals the second start and still
  // takes it.
  const Case cases[] = {
      {"every interval",
       {},
       {"2024-04-08T16:09:13Z", "2024-04-08T16:21:13Z", "2024-04-08T16:33:13Z"}},
      {"the one holding 16:30", {k1609 + 1000.0, {}, {}}, {"2024-04-08T16:21:13Z"}},
      {"the one holding its own start", {k1609, {}, {}}, {"2024-04-08T16:09:13Z"}},
      {"after the last start", {k1609 + 1e6, {}, {}}, {"2024-04-08T16:33:13Z"}},
      {"before the first", {k1609 - 1.0, {}, {}}, {}},
      {"from 16:10", {{}, k1609 + 60.0, {}}, {"2024-04-08T16:21:13Z", "2024-04-08T16:33:13Z"}},
      {"up to 16:21:13", {{}, {}, k1609 + 720.0}, {"2024-04-08T16:09:13Z", "2024-04-08T16:21:13Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkyRead read;
    SkyTableError error;
    // A selection that matches nothing is no failure: the read succeeds with an empty list.
    ASSERT_TRUE(read_sky_sources("sources.csv", c.selection, read, error)) << error.reason;
    std::vector<std::string> starts;
    for (const SkyInterval& in : read.intervals) starts.push_back(in.start_text);
    EXPECT_EQ(starts, c.starts);
  }
}

TEST(SkyTable, EverySourceCountedThoseWithADirectionDrawn) {
  test::InScratchDir dir("sky");
  test::write_file("sources.csv", three_intervals());
  SkyRead read;
  SkyTableError error;
  ASSERT_TRUE(read_sky_sources("sources.csv", {}, read, error));
  ASSERT_EQ(read.intervals.size(), 3U);
  const SkyInterval& first = read.intervals[0];
  EXPECT_EQ(first.station, "KR835");
  // The total counts all five rows of the interval, with or without a direction, and the two
  // stored ones leave the 3 dropped of the panel's text.
  EXPECT_EQ(first.total, 5);
  EXPECT_EQ(first.stored, 2);
  EXPECT_EQ(first.sources.size(), 4U);  // the source beyond the map's edge has no place
  // From 16:09:13 to the latest row at 16:10:55.
  EXPECT_EQ(first.end_s - first.start_s, 102.0);
  ASSERT_EQ(first.reasons.size(), 3U);
  // The reasons stand in the order image, off_map, no_bin, which here is also the order of the
  // rows.
  EXPECT_EQ(first.reasons[0].status, "image");
  EXPECT_EQ(first.reasons[2].status, "no_bin");
  EXPECT_EQ(sky_panel_title(first), "KR835  2024-04-08 16:09:13 to 16:10:55 UT");
  EXPECT_EQ(sky_panel_counts(first), "2 stored, 3 dropped");
  // This text sums over the whole page: doppler_min comes from the third interval, the others from
  // the first.
  EXPECT_EQ(sky_reasons_text(read.intervals),
            "not stored: image 1, off_map 1, no_bin 1, doppler_min 1");
}

TEST(SkyTable, APageTakesTwelveIntervals) {
  test::InScratchDir dir("sky");
  std::string table = kHeader;
  for (int minute = 0; minute < 15; ++minute) {
    // The added zero keeps the minute at two digits, so 7 becomes 16:07:00Z.
    const std::string t =
        "2024-04-08T16:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z";
    // Time and interval start are the same, so each row opens an interval of its own: 15 in all,
    // three more than a page holds.
    table += row(t.c_str(), t.c_str(), "5", "0", "1", "stored");
  }
  test::write_file("sources.csv", table);
  SkyRead read;
  SkyTableError error;
  ASSERT_TRUE(read_sky_sources("sources.csv", {}, read, error));
  EXPECT_EQ(read.intervals.size(), kSkyPanels);
  EXPECT_TRUE(read.more);
  const SkyLayout layout = sky_layout(read.intervals);
  EXPECT_EQ(layout.columns, 4);
  EXPECT_EQ(layout.rows, 3);
}

TEST(SkyTable, DriftOfTheVelocityTableByColumnName) {
  test::InScratchDir dir("sky");
  test::write_file("sources.csv", three_intervals());
  // Columns in another order and more of them; the first row of an interval without a solution
  // gives way to the next one.
  test::write_file("drift.csv",
                   "time,station,solutions,az_deg,bin,vh_mps\r\n"
                   "2024-04-08T16:09:13Z,KR835,360,43.081047,1,6.180973\r\n"
                   "2024-04-08T16:21:13Z,KR835,0,,1,\r\n"
                   "2024-04-08T16:21:13Z,KR835,12,350,3,25.5\r\n"
                   "2024-04-08T16:33:13Z,OTHER,12,10,1,3\r\n");
  SkyRead read;
  SkyTableError error;
  ASSERT_TRUE(read_sky_sources("sources.csv", {}, read, error));
  // Rows are matched to intervals by station and start time. The third interval finds no match,
  // and the call still succeeds.
  ASSERT_TRUE(read_sky_drift("drift.csv", read.intervals, error)) << error.reason;
  ASSERT_TRUE(read.intervals[0].drift.known);
  // The text rounds 6.180973 to 6.18 and 43.081047 to 43, and leaves bin 1 unnamed, unlike bin 3
  // below.
  EXPECT_EQ(sky_drift_text(read.intervals[0].drift), "6.18 m/s toward 43°");
  ASSERT_TRUE(read.intervals[1].drift.known);
  EXPECT_EQ(sky_drift_text(read.intervals[1].drift), "25.5 m/s toward 350° (bin 3)");
  EXPECT_FALSE(read.intervals[2].drift.known);  // another station's row
}

TEST(SkyTable, ATableWithoutItsColumnsIsNamed) {
  test::InScratchDir dir("sky");
  test::write_file("drift.csv", "station,time,bin,vx_mps\r\n");
  test::write_file("empty.csv", "");
  SkyRead read;
  SkyTableError error;
  // This header has a station and a time, so the missing column named is interval_start; read as a
  // velocity table below, it lacks vh_mps.
  EXPECT_FALSE(read_sky_sources("drift.csv", {}, read, error));
  EXPECT_EQ(error.reason, "not a source table of qorv --sources (no column 'interval_start')");
  EXPECT_FALSE(read_sky_drift("drift.csv", read.intervals, error));
  EXPECT_EQ(error.reason, "not a velocity table of qorv --csv (no column 'vh_mps')");
  EXPECT_FALSE(read_sky_sources("empty.csv", {}, read, error));
  EXPECT_EQ(error.reason, "the file is empty");
  EXPECT_FALSE(read_sky_sources("missing.csv", {}, read, error));
  // A file that cannot be opened is told by a system error number, not by the reason text used for
  // bad contents.
  EXPECT_NE(error.error_number, 0);
}

TEST(SkyLayout, RingsToTheFarthestSourceScaleCentredOnZero) {
  std::vector<SkyInterval> intervals(2);
  // The values are zenith angle, azimuth, velocity and whether the source is stored. The dropped
  // source has both the largest angle and the largest velocity, so the checks below show which of
  // the two limits counts it.
  intervals[0].sources = {{12.0F, 0.0F, -3.0F, true, 0}, {31.0F, 90.0F, 50.0F, false, 0}};
  intervals[1].sources = {{5.0F, 0.0F, 2.0F, true, 0}};
  intervals[1].drift = {true, 1, 20.0, 10.0};
  const SkyLayout layout = sky_layout(intervals);
  EXPECT_EQ(layout.columns, 2);
  EXPECT_EQ(layout.rows, 1);
  EXPECT_EQ(layout.ring_max_deg, 40.0);       // the dropped source at 31 degrees too
  // The stored velocities are -3 and 2, so the larger magnitude, 3, sets the limit on both sides
  // of zero; the dropped 50 would have flattened the colours.
  EXPECT_EQ(layout.velocity_limit_mps, 3.0);  // the stored sources only
  EXPECT_EQ(layout.speed_max_mps, 20.0);
}

// Every element of the SVG under `e`, and the texts of its text elements.
void walk(const test::XmlElement& e, std::vector<const test::XmlElement*>& all,
          std::vector<std::string>& texts) {
  // The parent is noted before its children. The pointers lead into the parsed tree, so the root
  // must outlive the list.
  all.push_back(&e);
  if (e.name == "tspan") texts.push_back(e.text);
  for (const test::XmlElement& c : e.children) walk(c, all, texts);
}

std::size_t strokes(const std::vector<const test::XmlElement*>& all, const std::string& colour,
                    const std::string& width_prefix = "") {
  std::size_t n = 0;
  for (const test::XmlElement* e : all) {
    if (e->name != "polyline") continue;
    const auto stroke = e->attributes.find("stroke");
    const auto width = e->attributes.find("stroke-width");
    if (stroke == e->attributes.end() || stroke->second != colour) continue;
    // The default empty prefix matches any width, but a polyline without a stroke-width is not
    // counted even then.
    if (width == e->attributes.end() || !width->second.starts_with(width_prefix)) continue;
    ++n;
  }
  return n;
}

TEST(SkyPicture, PanelsColourBarArrowsAndTexts) {
  test::InScratchDir dir("sky");
  test::write_file("sources.csv", three_intervals());
  test::write_file("drift.csv",
                   "station,time,bin,vh_mps,az_deg\r\n"
                   "KR835,2024-04-08T16:09:13Z,1,6.18,43.08\r\n"
                   "KR835,2024-04-08T16:21:13Z,1,12.5,200\r\n");
  SkyRead read;
  SkyTableError error;
  ASSERT_TRUE(read_sky_sources("sources.csv", {}, read, error));
  ASSERT_TRUE(read_sky_drift("drift.csv", read.intervals, error));
  const std::string svg = draw_sky_figure(read.intervals, PictureFormat::kSvg, "");
  test::XmlReader reader(svg);
  const auto root = reader.document();
  ASSERT_NE(root, nullptr) << reader.error();
  EXPECT_EQ(root->name, "svg");
  std::vector<const test::XmlElement*> all;
  std::vector<std::string> texts;
  walk(*root, all, texts);
  // Compares the whole text of one tspan, so a text split over two of them would not be found.
  auto has_text = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  // Rings every 10 degrees out to 40 (the source at 31 degrees), and the two lines through the
  // centre, in each of the three panels.
  EXPECT_EQ(strokes(all, "#C8C8C8"), 3U * (4U + 2U));
  for (const char* ring : {"10°", "20°", "30°", "40°"}) EXPECT_TRUE(has_text(ring)) << ring;
  // An arrow (its shaft and two strokes of its head) where the velocity table has a drift, its
  // speed and direction under the map.
  EXPECT_EQ(strokes(all, "#000000", "2.2"), 2U * 3U);
  EXPECT_TRUE(has_text("drift 6.18 m/s toward 43°"));
  EXPECT_TRUE(has_text("drift 12.5 m/s toward 200°"));
  // The panels' titles, the page's orientation note, the legend and the colour bar.
  EXPECT_TRUE(has_text("KR835  2024-04-08 16:09:13 to 16:10:55 UT"));
  EXPECT_TRUE(has_text("2 stored, 3 dropped"));
  EXPECT_TRUE(has_text("KR835  2024-04-08 16:33:13 UT"));
  EXPECT_TRUE(has_text("0 stored, 1 dropped"));
  // Only the beginning is compared, which leaves the rest of the note free to change.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return t.starts_with("North up, East to the right, as on a map seen from above");
  }));
  EXPECT_TRUE(has_text(
      "● stored: coloured by line-of-sight velocity      × not stored: image 1, off_map 1, no_bin "
      "1, doppler_min 1"));
  EXPECT_TRUE(has_text("line-of-sight velocity (m/s)"));
  // The colour bar: every level of the scale, whatever few colours the sources take.
  std::set<std::string> fills;
  // A set counts each colour once, and asking for "#" leaves out values such as "none". Panels and
  // texts may add fills of their own, hence at least 64 and not exactly.
  for (const test::XmlElement* e : all) {
    const auto fill = e->attributes.find("fill");
    if (fill != e->attributes.end() && fill->second.starts_with("#")) fills.insert(fill->second);
  }
  EXPECT_GE(fills.size(), 64U);

  // The same intervals go through the other two formats, where only wholeness and the PNG's width
  // are checked.
  const test::PngFrame png =
      test::png_frame(draw_sky_figure(read.intervals, PictureFormat::kPng, "T"));
  EXPECT_TRUE(png.whole);
  EXPECT_EQ(png.width, 1600U);
  EXPECT_TRUE(test::pdf_whole(draw_sky_figure(read.intervals, PictureFormat::kPdf, "T")));
}

}  // namespace
}  // namespace qorv::figure
