// The velocity table: circular statistics of azimuth sets, the number and text fields, and rows
// of the sample interval byte for byte.
#include "report/velocity_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "listing_fixture.h"

namespace qorv::report {
namespace {

using testing::expect_golden;
using testing::ReportFile;
using testing::sample_records;

// The angle from a to b, -180..180.
double angle_between(double a, double b) { return std::remainder(b - a, 360.0); }

TEST(CircularStats, AzimuthSets) {
  struct Case {
    const char* name;
    std::vector<float> azimuths;
    double mean;  // NaN: no mean direction to check
    double sd;    // negative: more than a whole turn
  };
  const double kAny = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"all near North, either side of 0/360", {355, 358, 2, 5}, 0.0, 3.808921535851994},
      {"two, straddling North", {350, 10}, 0.0, 10.0255602484647},
      {"all just past 0", {10, 20, 30, 40}, 25.0, 11.204626449145648},
      {"spread round North", {300, 330, 0, 30, 60}, 0.0, 43.8213475868876},
      {"uniform round the compass", {0, 90, 180, 270}, kAny, -1.0},
      {"two opposite groups of equal size",
       {80, 80, 80, 80, 80, 260, 260, 260, 260, 260},
       kAny,
       -1.0},
      {"two opposite groups, three to one",
       {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 270, 270, 270, 270, 270},
       90.0,
       67.46062504653993},
      {"one value", {123.4F}, 123.4, 0.0},
      {"one value repeated", {359.5F, 359.5F, 359.5F}, 359.5, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CircularStats s = circular_stats(c.azimuths);
    ASSERT_FALSE(std::isnan(s.mean_deg));
    EXPECT_GE(s.mean_deg, 0.0);
    EXPECT_LT(s.mean_deg, 360.0);
    if (!std::isnan(c.mean)) {
      EXPECT_NEAR(angle_between(c.mean, s.mean_deg), 0.0, 1e-4);
    }
    if (c.sd < 0.0) {
      EXPECT_GT(s.sd_deg, 360.0);
    } else {
      EXPECT_NEAR(s.sd_deg, c.sd, 1e-4);
    }
  }
  const CircularStats none = circular_stats({});
  EXPECT_TRUE(std::isnan(none.mean_deg));
  EXPECT_TRUE(std::isnan(none.sd_deg));
}

TEST(CsvFields, NumbersReadBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {4.42F, "4.42"},
      {-0.41F, "-0.41"},
      {47.23838F, "47.23838"},
      {0.0F, "0"},
      {-0.0F, "0"},
      {1.0e7F, "1e+07"},
      {-1234567.0F, "-1234567"},
      {3.0e-5F, "3e-05"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(csv_real(c.value), c.text);
  }
  // Every float of a wide sample reads back exactly.
  for (float v = -1.0e6F; v < 1.0e6F; v = v < 0.0F ? v * 0.997F + 0.001F : v * 1.003F + 0.001F) {
    const std::string text = csv_real(v);
    EXPECT_EQ(std::stof(text), v) << text;
  }
}

TEST(CsvFields, TextsAreQuotedOnlyWhenTheyMustBe) {
  EXPECT_EQ(csv_text("KR835"), "KR835");
  EXPECT_EQ(csv_text(""), "");
  EXPECT_EQ(csv_text("A B"), "A B");
  EXPECT_EQ(csv_text("A,B"), "\"A,B\"");
  EXPECT_EQ(csv_text("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csv_text("a\r\nb"), "\"a\r\nb\"");
}

// The sample interval: bin 2 (three solutions), bin 1, then an interval without sources; the
// station code needs quotes and its station lies west of Greenwich; the last row comes from a pass
// that read no record.
TEST(VelocityTableRow, SampleRowsByteForByte) {
  auto r = sample_records();
  ReportState state;
  ReportFile file("velocity_table.csv");
  write_velocity_table_header(file.channel);
  write_velocity_table_row(2, state, file.channel, r->view());
  write_velocity_table_row(1, state, file.channel, r->view());
  write_velocity_table_row(-1, state, file.channel, r->view());
  r->ids.StationCode = "X,Y  ";
  // A west longitude is written as the east longitude of the DVL line.
  r->opts.OptionTable[options::kStationPosition2] = -105.3F;
  r->opts.OptionTable[options::kCoordinateCode] = 1.0F;
  r->interval_span = input::RangeFreqSpan{};
  write_velocity_table_row(2, state, file.channel, r->view());
  r->times.IntervalStartText = std::string(23, ' ');
  write_velocity_table_row(3, state, file.channel, r->view());
  // Bins outside the table and the closing call write nothing.
  for (std::int16_t bin : std::initializer_list<std::int16_t>{0, -2, 26}) {
    write_velocity_table_row(bin, state, file.channel, r->view());
  }
  expect_golden(file.bytes(), "velocity_table.csv");
  EXPECT_EQ(state.TableCoordLabel, "CGm");
  EXPECT_EQ(state.DvlCoordLabel, "   ");  // the DVL line's own label is not touched
}

}  // namespace
}  // namespace qorv::report
