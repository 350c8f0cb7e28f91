// Tests of the DVL input: files and archive folders, line ends, skipped lines, time order.
#include "figure/dvl_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"

namespace qorv::figure {
namespace {

using qorv::test::write_file;

// A DVL line of station `station` at hh:mm on 2024-04-08; its Vx is hh.mm m/s, so that the lines
// of different times differ.
std::string dvl_line(const std::string& station, int hour, int minute) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:13", hour, minute);
  char vx[16];
  std::snprintf(vx, sizeof vx, "%7d.%02d", hour, minute);
  return "DVL V2 991 " + station + "  33.4 126.3 2024/04/08 099 " + time + vx +
         "      2.05      4.03      1.92     43.08     10.49      6.18      2.41     "
         "-0.41      0.14 Geo   150   615   4.30   4.65";
}

class DvlInputTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  qorv::test::ScratchDir dir_{"qorv-dvl-input"};
};

TEST_F(DvlInputTest, FolderGivesItsDvlFilesInAnyCaseInNameOrder) {
  std::filesystem::create_directory(path("archive"));
  std::filesystem::create_directory(path("archive/sub.dvl"));  // a folder, not a file
  write_file(path("archive/KR835_1610.DVL"), dvl_line("KR835", 16, 10) + "\r\n");
  write_file(path("archive/KR835_1600.dvl"), dvl_line("KR835", 16, 0) + "\n");
  write_file(path("archive/KR835_1620.Dvl"), dvl_line("KR835", 16, 20));
  write_file(path("archive/notes.txt"), "not read\n");
  write_file(path("archive/KR835_1630.DVL.bak"), "not read\n");
  std::filesystem::create_directory(path("empty"));
  write_file(path("single.txt"), dvl_line("AB123", 15, 0) + "\r\n");

  std::vector<std::string> files;
  std::vector<std::string> empty;
  DvlInputError error;
  ASSERT_TRUE(
      list_dvl_files({path("archive"), path("empty"), path("single.txt")}, files, empty, error));
  EXPECT_EQ(files, (std::vector<std::string>{path("archive/KR835_1600.dvl"),
                                             path("archive/KR835_1610.DVL"),
                                             path("archive/KR835_1620.Dvl"), path("single.txt")}));
  EXPECT_EQ(empty, std::vector<std::string>{path("empty")});

  DvlInput input;
  ASSERT_TRUE(read_dvl_files(files, input, error));
  EXPECT_TRUE(input.skipped.empty());
  ASSERT_EQ(input.records.size(), 4U);
  // In time order: the named file's earlier line comes first.
  EXPECT_EQ(input.records[0].station, "AB123");
  EXPECT_EQ(input.records[1].minute, 0);
  EXPECT_EQ(input.records[2].minute, 10);
  EXPECT_EQ(input.records[3].minute, 20);
}

TEST_F(DvlInputTest, OtherLinesAreSkippedAndNamedBlankLinesPassedOver) {
  write_file(path("DRIFT.DVL"), dvl_line("KR835", 16, 30) + "\r\n" +  //
                                    "\r\n" +                          // blank: passed over
                                    "garbage\r\n" +                   // line 3
                                    dvl_line("KR835", 16, 20) + "\r\n" +
                                    dvl_line("KR835", 16, 20).substr(0, 100) + "\r\n" +  // line 5
                                    "   \n" + dvl_line("KR835", 16, 25) + "\n");
  DvlInput input;
  DvlInputError error;
  ASSERT_TRUE(read_dvl_files({path("DRIFT.DVL")}, input, error));
  ASSERT_EQ(input.skipped.size(), 2U);
  EXPECT_EQ(input.skipped[0].path, path("DRIFT.DVL"));
  EXPECT_EQ(input.skipped[0].line, 3);
  EXPECT_EQ(input.skipped[1].line, 5);
  ASSERT_EQ(input.records.size(), 3U);
  EXPECT_EQ(input.records[0].minute, 20);
  EXPECT_EQ(input.records[1].minute, 25);
  EXPECT_EQ(input.records[2].minute, 30);
}

TEST_F(DvlInputTest, RecordsOfTheSameTimeKeepTheirOrder) {
  write_file(path("a.dvl"), dvl_line("FIRST", 16, 0) + "\n" + dvl_line("SECND", 16, 0) + "\n" +
                                dvl_line("EARLY", 15, 0) + "\n");
  DvlInput input;
  DvlInputError error;
  ASSERT_TRUE(read_dvl_files({path("a.dvl")}, input, error));
  ASSERT_EQ(input.records.size(), 3U);
  EXPECT_EQ(input.records[0].station, "EARLY");
  EXPECT_EQ(input.records[1].station, "FIRST");
  EXPECT_EQ(input.records[2].station, "SECND");
}

TEST_F(DvlInputTest, LinesWithoutAMeasurementAreLeftOutAndCountedPerFile) {
  // One file with a line of zeros and two repeats; then one-record files in which the second
  // repeats the line of the file before it.
  std::string zero_line = dvl_line("KR835", 15, 0);
  for (std::size_t k = 0; k < 10; ++k) zero_line.replace(52 + 10 * k, 10, "      0.00");
  // Vx of the line at 15:10 written at 15:20 and 15:30.
  const std::string repeat = dvl_line("KR835", 15, 10).substr(52, 10);
  write_file(path("day.dvl"), zero_line + "\r\n" + dvl_line("KR835", 15, 10) + "\r\n" +
                                  dvl_line("KR835", 15, 20).replace(52, 10, repeat) + "\r\n" +
                                  dvl_line("KR835", 15, 30).replace(52, 10, repeat) + "\r\n");
  write_file(path("one.dvl"), dvl_line("AB123", 16, 0) + "\n");
  write_file(
      path("two.dvl"),
      dvl_line("AB123", 16, 10).replace(52, 10, dvl_line("AB123", 16, 0).substr(52, 10)) + "\n");
  DvlInput input;
  DvlInputError error;
  ASSERT_TRUE(read_dvl_files({path("day.dvl"), path("one.dvl"), path("two.dvl")}, input, error));
  ASSERT_EQ(input.records.size(), 2U);
  EXPECT_EQ(input.records[0].station, "KR835");
  EXPECT_EQ(input.records[0].minute, 10);
  EXPECT_EQ(input.records[1].station, "AB123");
  EXPECT_EQ(input.records[1].minute, 0);
  ASSERT_EQ(input.left_out.size(), 2U);
  EXPECT_EQ(input.left_out[0].path, path("day.dvl"));
  EXPECT_EQ(input.left_out[0].count, 3U);
  EXPECT_EQ(input.left_out[1].path, path("two.dvl"));
  EXPECT_EQ(input.left_out[1].count, 1U);
}

TEST_F(DvlInputTest, MissingNamesAndUnreadableFilesAreErrors) {
  std::vector<std::string> files;
  std::vector<std::string> empty;
  DvlInputError error;
  EXPECT_FALSE(list_dvl_files({path("nothing")}, files, empty, error));
  EXPECT_EQ(error.path, path("nothing"));
  EXPECT_EQ(error.error_number, ENOENT);

  DvlInput input;
  error = {};
  EXPECT_FALSE(read_dvl_files({path("gone.dvl")}, input, error));
  EXPECT_EQ(error.path, path("gone.dvl"));
  EXPECT_EQ(error.error_number, ENOENT);
}

}  // namespace
}  // namespace qorv::figure
