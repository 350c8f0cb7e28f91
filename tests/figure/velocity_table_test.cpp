// Tests of the velocity table read back: the header row, CSV fields, columns by name, gaps and
// rows that cannot be read.
#include "figure/velocity_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "figure/drift_input.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/calendar.h"

namespace qorv::figure {
namespace {

// The table's header before the station's position was added, and after.
constexpr const char* kOldHeader =
    "station,time,bin,vx_mps,vx_sd_mps,vy_mps,vy_sd_mps,az_deg,az_sd_deg,vh_mps,vh_sd_mps,vz_mps,"
    "vz_sd_mps,coordinates,range_min_km,range_max_km,freq_min_mhz,freq_max_mhz,solutions,"
    "az_circ_deg,az_circ_sd_deg,interval_range_min_km,interval_range_max_km,"
    "interval_freq_min_mhz,interval_freq_max_mhz";
// Latitude and longitude come in after the station, making 27 columns of 25; the others keep their
// order. The rows written under this header below must match it field for field.
constexpr const char* kNewHeader =
    "station,station_lat_deg,station_lon_deg,time,bin,vx_mps,vx_sd_mps,vy_mps,vy_sd_mps,az_deg,"
    "az_sd_deg,vh_mps,vh_sd_mps,vz_mps,vz_sd_mps,coordinates,range_min_km,range_max_km,"
    "freq_min_mhz,freq_max_mhz,solutions,az_circ_deg,az_circ_sd_deg,interval_range_min_km,"
    "interval_range_max_km,interval_freq_min_mhz,interval_freq_max_mhz";

TEST(TableHeader, KnownByItsColumns) {
  EXPECT_TRUE(is_velocity_table_header(kOldHeader));
  EXPECT_TRUE(is_velocity_table_header(kNewHeader));
  // A UTF-8 byte order mark in front and a carriage return left at the end must not hide the first
  // and last column names.
  EXPECT_TRUE(is_velocity_table_header(std::string("\xEF\xBB\xBF") + kNewHeader + "\r"));
  // The columns in another order, and without the optional ones.
  EXPECT_TRUE(is_velocity_table_header(
      "station,vz_mps,vz_sd_mps,time,vx_mps,vx_sd_mps,vy_mps,vy_sd_mps,az_deg,az_sd_deg,vh_mps,"
      "vh_sd_mps"));
  // A few of the right names are not enough: the other velocity columns and their deviations are
  // missing here.
  EXPECT_FALSE(is_velocity_table_header("station,time,vx_mps"));
  EXPECT_FALSE(is_velocity_table_header(
      "DVL V2 991 KR835  33.4 126.3 2024/04/08 099 16:09:13      4.42      2.05"));
  EXPECT_FALSE(is_velocity_table_header(""));
}

TEST(CsvRow, QuotedFieldsAndEmptyOnes) {
  struct Case {
    const char* line;
    bool ok;
    std::vector<std::string> fields;
  };
  // A comma at the end adds an empty last field, so "a,,c," has four, and an empty line has one
  // empty field, not none. A quote left open and text after a closing quote both make the row
  // unreadable.
  const Case cases[] = {
      {"a,b,c", true, {"a", "b", "c"}},
      {"a,,c,", true, {"a", "", "c", ""}},
      {"", true, {""}},
      {"\"K,R\",\"say \"\"hi\"\"\",x", true, {"K,R", "say \"hi\"", "x"}},
      {"\"open,x", false, {}},
      {"\"a\"b,c", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> fields;
    ASSERT_EQ(split_csv_row(c.line, fields), c.ok);
    // What a refused row leaves in the fields is not laid down, so it is not compared.
    if (c.ok) {
      EXPECT_EQ(fields, c.fields);
    }
  }
}

// Each test gets its own fixture object and with it its own scratch directory, so files of the
// same name in two tests do not meet.
class TableFile : public ::testing::Test {
 protected:
  // Returns the full path, since the tests do not change into the directory. A folder within the
  // name must exist beforehand, as "day" does further down.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = (scratch_ / name).string();
    test::write_file(path, text);
    return path;
  }
  test::ScratchDir scratch_{"qorv-table"};
};

TEST_F(TableFile, RowsByColumnNameWithGapsAndBadRowsSkipped) {
  const std::string path = write(
      "t.csv", std::string(kNewHeader) + "\r\n" +
                   "KR835,33.4,126.3,2024-04-08T16:09:13Z,3,4.42,2.05,4.03,1.92,43.08,10.49,6.18,"
                   "2.41,-0.41,0.14,Geo,150,615,4.3,4.65,360,44.9,10.4,150,615,4.3,4.65\r\n" +
                   // A gap: no solutions, empty values.
                   "KR835,33.4,126.3,2024-04-08T16:14:13Z,3,,,,,,,,,,,Geo,150,615,4.3,4.65,0,,,"
                   "150,615,4.3,4.65\r\n" +
                   // A field short, then a time that is none, then a bin out of range.
                   "KR835,33.4,126.3,2024-04-08T16:19:13Z,3,1,1,1,1,1,1,1,1,1\r\n" +
                   "KR835,33.4,126.3,2024-04-08 x,3,1,1,1,1,1,1,1,1,1,1,Geo,150,615,4.3,4.65,"
                   "9,1,1,150,615,4.3,4.65\r\n" +
                   "KR835,33.4,126.3,2024-04-08T16:29:13Z,26,1,1,1,1,1,1,1,1,1,1,Geo,150,615,"
                   "4.3,4.65,9,1,1,150,615,4.3,4.65\r\n" +
                   "\r\n" +
                   "\"JJ,433\",-20.5,-170.25,2024-04-08T16:09:13Z,1,1,2,3,4,5,6,7,8,9,10,CGm,"
                   "150,615,4.3,4.65,9,1,1,150,615,4.3,4.65\n");
  DriftData data;
  std::vector<SkippedLine> skipped;
  DvlInputError error;
  // Rows that cannot be read do not fail the table: they are listed in skipped and the reading
  // goes on.
  ASSERT_TRUE(read_velocity_table(path, data, skipped, error));
  ASSERT_EQ(data.points.size(), 3U);
  const DriftPoint& first = data.points[0];
  // 8 April is day 99 of a leap year: 31 + 29 + 31 + 8.
  EXPECT_EQ(first.time_s, util::utc_seconds(2024, 99, 16, 9, 13));
  // A point holds an index into the list of station names, not the name itself; its coordinates
  // work the same way.
  EXPECT_EQ(data.stations[first.station], "KR835");
  EXPECT_EQ(first.bin, 3);
  EXPECT_EQ(first.solutions, 360);
  EXPECT_FLOAT_EQ(first.lon_deg, 126.3F);
  EXPECT_FLOAT_EQ(first.median[kVx], 4.42F);
  EXPECT_FLOAT_EQ(first.deviation[kVx], 2.05F);
  EXPECT_FLOAT_EQ(first.median[kAz], 43.08F);
  EXPECT_FLOAT_EQ(first.median[kVh], 6.18F);
  EXPECT_FLOAT_EQ(first.median[kVz], -0.41F);
  EXPECT_EQ(data.coordinates[first.coordinates], "Geo");
  const DriftPoint& gap = data.points[1];
  EXPECT_EQ(gap.solutions, 0);
  // Empty values become NaN, so a gap cannot be mistaken for a velocity of zero.
  for (std::size_t q = 0; q < kQuantities; ++q) EXPECT_TRUE(std::isnan(gap.median[q]));
  const DriftPoint& other = data.points[2];
  EXPECT_EQ(data.stations[other.station], "JJ,433");
  EXPECT_FLOAT_EQ(other.lon_deg, -170.25F);
  // This row's values run from 1 to 10 in column order, a median and then its deviation for each
  // quantity, so a shifted column shows at once: the median of vy is the third, the deviation of
  // vz the tenth.
  EXPECT_FLOAT_EQ(other.median[kVy], 3.0F);
  EXPECT_FLOAT_EQ(other.deviation[kVz], 10.0F);
  ASSERT_EQ(skipped.size(), 3U);
  EXPECT_EQ(skipped[0].line, 4);
  EXPECT_EQ(skipped[1].line, 5);
  EXPECT_EQ(skipped[2].line, 6);
}

TEST_F(TableFile, TheOldTableHasNoLongitude) {
  const std::string path =
      write("old.csv", std::string(kOldHeader) + "\r\n" +
                           "KR835,2024-04-08T16:09:13Z,1,4.4245944,2.05446,4.034052,1.9200749,"
                           "43.081047,10.486931,6.180973,2.4099817,-0.4090649,0.13650733,Geo,150,"
                           "615,4.3,4.65,360,44.90626,10.429876,150,615,4.3,4.65\r\n");
  DriftData data;
  std::vector<SkippedLine> skipped;
  DvlInputError error;
  ASSERT_TRUE(read_velocity_table(path, data, skipped, error));
  ASSERT_EQ(data.points.size(), 1U);
  // A column that is absent gives NaN and does not make the row or the table fail.
  EXPECT_TRUE(std::isnan(data.points[0].lon_deg));
  EXPECT_FLOAT_EQ(data.points[0].median[kVx], 4.4245944F);
  EXPECT_TRUE(skipped.empty());
}

TEST_F(TableFile, TablesAndDvlFilesInAnyMix) {
  const std::string dvl =
      "DVL V2 991 KR835  33.4 126.3 2024/04/08 099 16:09:13      4.42      2.05      4.03      "
      "1.92     43.08     10.49      6.18      2.41     -0.41      0.14 Geo   150   615   4.30   "
      "4.65\r\n";
  // 182 characters and CR LF. A blank lost from the literal shows here and not as a puzzling
  // failure of the reader.
  ASSERT_EQ(dvl.size(), 184U);
  const std::string table =
      write("a.txt", std::string(kNewHeader) + "\r\n" +
                         "JJ433,33.4,126.3,2024-04-07T16:09:13Z,2,1,1,1,1,1,1,1,1,1,1,Geo,150,615,"
                         "4.3,4.65,9,1,1,150,615,4.3,4.65\r\n");
  const std::string dvl_file = write("DRIFT.DVL", dvl);
  std::filesystem::create_directory(scratch_ / "day");
  write("day/KR835_1.DVL", dvl);
  DriftInput input;
  DvlInputError error;
  // The inputs are a DVL file, a table and a folder whose DVL file is read too. The table is named
  // a.txt, so its ending does not give it away.
  ASSERT_TRUE(read_drift_inputs({dvl_file, table, (scratch_ / "day").string()}, input, error));
  ASSERT_EQ(input.data.points.size(), 3U);
  // In time order: the table's row came a day earlier.
  EXPECT_EQ(input.data.stations[input.data.points[0].station], "JJ433");
  EXPECT_EQ(input.data.points[0].bin, 2);
  // A point from a DVL line has bin 0 and -1 solutions, which keeps it distinct from a table's gap
  // with 0 solutions.
  EXPECT_EQ(input.data.points[1].bin, 0);
  EXPECT_FLOAT_EQ(input.data.points[1].lon_deg, 126.3F);
  EXPECT_EQ(input.data.points[1].solutions, -1);
  // The same DVL line twice: one station, one time.
  EXPECT_TRUE(input.data.dvl_lines_share_a_time);

  EXPECT_FALSE(read_drift_inputs({(scratch_ / "missing.csv").string()}, input, error));
  // The system's own error number is passed on, so a caller can tell a missing file from an
  // unreadable one.
  EXPECT_EQ(error.error_number, ENOENT);
}

}  // namespace
}  // namespace qorv::figure
