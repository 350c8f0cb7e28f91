// The listings against reports of whole runs: the values of every line of a golden case's report
// (and of one report written by an independent reading of the same layouts) are read back by
// columns and written again, which must give the same bytes.
#include <gtest/gtest.h>

#include <sstream>

#include "listing_fixture.h"
#include "report/listing.h"
#include "report/printer_setup.h"
#include "report/stats_dump.h"
#include "support/capture_console.h"
#include "util/console.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::report {
namespace {

using testing::crlf_lines;
using testing::data_bytes;
using testing::golden_expected;
using testing::ReportFile;
using testing::ReportRecords;

// Reads the field of `width` columns starting at 1-based `column`.
float real_at(const std::string& line, int column, int width, int decimals) {
  util::FieldCursor c(line);
  c.skip(column - 1);
  float v = c.read_real(width, decimals);
  // A failed read is recorded without stopping, since the fatal ASSERT macros cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(c.ok()) << "column " << column << " of: " << line;
  return v;
}
long long int_at(const std::string& line, int column, int width) {
  util::FieldCursor c(line);
  c.skip(column - 1);
  long long v = c.read_int(width);
  EXPECT_TRUE(c.ok()) << "column " << column << " of: " << line;
  return v;
}
// A field printed as asterisks stands for a value too wide for it.
float real_or_wide(const std::string& line, int column, int width, int decimals) {
  if (line.substr(util::slot(column), 1) == "*") return 1.0e9F;
  return real_at(line, column, width, decimals);
}

void join(std::string& bytes, const std::vector<std::string>& lines, std::size_t from,
          std::size_t to) {
  // The range is half open, from included and to excluded, and each line gets back the CR LF that
  // splitting took off.
  for (std::size_t i = from; i < to; ++i) bytes += lines[i] + "\r\n";
}

// The 17-character time text of a DVL date 'YYYY/MM/DD DDD HH:MM:SS' (a year of this century).
std::string time_text_of_date(const std::string& date) {
  // The day of the year at offset 11 is kept and month and day are dropped: '2024/04/08 099
  // 16:09:13' gives '2024 099 16:09:13'.
  return "20" + date.substr(2, 2) + " " + date.substr(11, 3) + " " + date.substr(15, 8);
}

// The DVL file of a golden case.
void expect_dvl_file_regenerated(const char* golden_case) {
  SCOPED_TRACE(golden_case);
  std::string expected = golden_expected(golden_case, "DRIFT.DVL");
  std::vector<std::string> lines = crlf_lines(expected);
  // An empty golden file would skip the loop and compare nothing with nothing, so it must fail
  // here.
  ASSERT_FALSE(lines.empty());
  auto r = std::make_unique<ReportRecords>();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file(std::string(golden_case) + ".dvl.out");
  for (const std::string& l : lines) {
    // The last field starts at column 176 and is 7 wide, so a full line ends at column 182. The
    // check also keeps the substr offsets below in range.
    ASSERT_EQ(l.size(), 182U) << l;
    r->digits.set(41, static_cast<std::int16_t>(int_at(l, 8, 1)));
    r->digits.set(42, static_cast<std::int16_t>(int_at(l, 9, 1)));
    r->digits.set(43, static_cast<std::int16_t>(int_at(l, 10, 1)));
    // substr counts from 0 while the column helpers count from 1, so this is columns 12 to 16.
    r->ids.StationCode = l.substr(11, 5);
    r->opts.OptionTable[options::kStationPosition1] = real_at(l, 18, 5, 1);
    r->opts.OptionTable[options::kStationPosition2] = real_at(l, 24, 5, 1);
    r->times.IntervalStartText = util::time_field(time_text_of_date(l.substr(29, 23)));
    // The line's order of velocities differs from the numbering of the statistics table, so each
    // position k is mapped to its quantity number.
    const int quantities[] = {4, 5, 3, 2, 1};  // Vx, Vy, Va, Vh, Vz
    for (int k = 0; k < 5; ++k) {
      // Each velocity takes 20 columns, statistic 3 first and then statistic 2: k = 0 reads
      // columns 53 and 63, k = 4 reads 133 and 143.
      r->stat(1, 3, quantities[k]) = real_at(l, 53 + 20 * k, 10, 2);
      r->stat(1, 2, quantities[k]) = real_at(l, 63 + 20 * k, 10, 2);
    }
    std::string label = l.substr(153, 3);
    // The printed label is turned back into an option value that selects it; a label other than
    // CGm or Com is taken as code 7.
    r->opts.OptionTable[options::kCoordinateCode] = label == "CGm"   ? 1.0F
                                                    : label == "Com" ? 4.0F
                                                                     : 7.0F;
    r->span.LowRange = static_cast<float>(int_at(l, 157, 6));
    r->span.HighRange = static_cast<float>(int_at(l, 163, 6));
    r->span.LowFreq = real_at(l, 169, 7, 2);
    r->span.HighFreq = real_at(l, 176, 7, 2);
    r->stats.Count3DByBin[0] = 1;  // each line is a measurement
    // One call writes one line, so the record fields set above must be complete before it. List
    // kind 6 is the DVL line.
    LISTDATA(file.channel, 1, 6, state, r->view(), console);
  }
  std::string actual = file.bytes();
  // Comparing the split lines first lets a mismatch show up by line; the comparison of whole
  // strings then also covers the line endings.
  EXPECT_EQ(crlf_lines(actual), lines);
  EXPECT_EQ(actual, expected);
  // Downstream readers split the lines on blanks: 24 fields for ordinary values.
  for (const std::string& l : crlf_lines(actual)) {
    std::istringstream in(l);
    int fields = 0;
    for (std::string t; in >> t;) ++fields;
    EXPECT_EQ(fields, 24) << l;
  }
}

TEST(ReferenceListing, DvlLines) {
  // A fatal assertion in the helper returns from the helper alone, so the second case still runs
  // when the first one fails.
  expect_dvl_file_regenerated("real-dvl");
  expect_dvl_file_regenerated("window-sectors");
}

TEST(ReferenceListing, StatisticsDump) {
  std::string expected = golden_expected("tqs-dump-filter", "DRIFT.DVL");
  std::vector<std::string> lines = crlf_lines(expected);
  // A block is ten lines: a header, a line of bin limits and counts, and one line for each of
  // eight quantities.
  ASSERT_EQ(lines.size() % 10, 0U);
  auto r = std::make_unique<ReportRecords>();
  r->opts.OptionTable[options::kStationPosition1] = -12.3F;  // the reference run's position value
  // One state serves the whole pass, because it remembers that a block was written and the mark in
  // column 1 belongs to the first block.
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("reference_dump.out");
  for (std::size_t first = 0; first < lines.size(); first += 10) {
    const std::string& h = lines[first];
    ASSERT_EQ(h.size(), 87U);
    EXPECT_EQ(int_at(h, 2, 2), 2);
    EXPECT_EQ(h.substr(4, 4), " 4.2");
    // The option value -12.3 set above is printed without its fraction, hence -12.
    EXPECT_EQ(int_at(h, 79, 3), -12);
    for (int d = 1; d <= input::kDigitsRead; ++d) {
      util::FieldCursor c(h);
      // Digit d stands in column 9 + d, so digit 1 is read from column 10. The digits are
      // hexadecimal, one character each.
      c.skip(9 + d - 1);
      r->digits.set(d, static_cast<std::int16_t>(c.read_hex(1)));
    }
    const auto bin = static_cast<std::int16_t>(int_at(h, 67, 3));
    // The bin number read from the file is about to be used as an index, so its range is checked
    // first.
    ASSERT_GE(bin, 1);
    ASSERT_LE(bin, 25);
    // The per-bin arrays are indexed by this slot, whereas stat and LISTDATA take the bin number
    // itself.
    const auto b = util::slot(bin);
    r->bins.BinSources[b] = static_cast<std::int16_t>(int_at(h, 72, 4));
    r->record.GroupCode = static_cast<std::int16_t>(int_at(h, 82, 3));
    r->filter.DopPercent = static_cast<std::int16_t>(int_at(h, 85, 3));
    const std::string& bl = lines[first + 1];
    r->bins.BinFreqLow[b] = real_at(bl, 2, 10, 2);
    r->bins.BinFreqHigh[b] = real_at(bl, 12, 10, 2);
    r->bins.BinRangeLow[b] = real_at(bl, 22, 10, 2);
    r->bins.BinRangeHigh[b] = real_at(bl, 32, 10, 2);
    r->bins.BinZenith[b] = real_at(bl, 42, 10, 2);
    r->bins.BinAzimuth[b] = real_at(bl, 52, 10, 2);
    r->bins.BinZenithWidth[b] = real_at(bl, 62, 10, 2);
    r->bins.BinAzimuthWidth[b] = real_at(bl, 72, 10, 2);
    r->stats.Count3DByBin[b] = static_cast<std::int32_t>(int_at(bl, 82, 6));
    r->stats.CountLosByBin[b] = static_cast<std::int32_t>(int_at(bl, 88, 6));
    // Quantity q is on line first + 1 + q, from first + 2 to first + 9, and statistic s starts at
    // column 2 + 10 * (s - 1), so s = 7 starts at 62.
    for (int q = 1; q <= 8; ++q)
      for (int s = 1; s <= 7; ++s)
        r->stat(bin, s, q) =
            real_at(lines[first + 1 + static_cast<std::size_t>(q)], 2 + 10 * (s - 1), 10, 2);
    LISTDATA(file.channel, bin, 1, state, r->view(), console);
  }
  std::string actual = file.bytes();
  EXPECT_EQ(crlf_lines(actual), lines);
  EXPECT_EQ(actual, expected);
}

TEST(ReferenceListing, PolarLines) {
  std::vector<std::string> lines = crlf_lines(golden_expected("polar-list", "PRN"));
  ASSERT_GT(lines.size(), 4U);
  auto r = std::make_unique<ReportRecords>();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("reference_polar.out");
  // The first four lines come before the data rows and are not produced by LISTDATA here, so both
  // reading and the expected bytes start at index 4.
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    r->times.RecordTimeText = util::time_field(l.substr(1, 17));
    const int quantities[] = {3, 2, 1};  // Va, Vh, Vz
    for (int k = 0; k < 3; ++k) {
      // Each velocity has a group of 30 columns with statistics 1, 3 and 6. The third group starts
      // at 81 and ends at 110, just before the count at 111.
      r->stat(1, 1, quantities[k]) = real_at(l, 21 + 30 * k, 10, 2);
      r->stat(1, 3, quantities[k]) = real_at(l, 31 + 30 * k, 10, 2);
      r->stat(1, 6, quantities[k]) = real_at(l, 41 + 30 * k, 10, 2);
    }
    r->stats.Count3DByBin[0] = static_cast<std::int32_t>(int_at(l, 111, 6));
    LISTDATA(file.channel, 1, 3, state, r->view(), console);
  }
  std::string expected;
  join(expected, lines, 4, lines.size());
  EXPECT_EQ(file.bytes(), expected);
}

TEST(ReferenceListing, IndividualVelocities) {
  std::vector<std::string> lines = crlf_lines(data_bytes("reference_individual.prn"));
  ASSERT_GT(lines.size(), 3U);
  auto r = std::make_unique<ReportRecords>();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("reference_individual.out");
  std::size_t i = 3;  // after the set-up lines and the heading of the report
  int blocks = 0;
  while (i < lines.size()) {
    // A block needs its two time lines and a heading, so a cut-off file fails here before lines[i
    // + 1] is read.
    ASSERT_LT(i + 2, lines.size());
    r->times.IntervalStartText = util::time_field(lines[i].substr(1));
    r->times.RecordTimeText = util::time_field(lines[i + 1].substr(1));
    i += 3;  // the two times and the heading of the 3-D velocities
    solver::BinSolutions& v = r->solutions;
    // The record is reused from block to block; without the reset, the rows of this block would be
    // added after those of the last one.
    v.Count3D = 0;
    for (; i < lines.size() && lines[i].find("Vlos") == std::string::npos; ++i) {
      const std::string& l = lines[i];
      // The old count is the 0-based slot and the new count is the 1-based row number, which must
      // equal the number printed in the row.
      auto k = static_cast<std::size_t>(v.Count3D++);
      EXPECT_EQ(int_at(l, 2, 3), v.Count3D);
      v.Vx[k] = real_at(l, 7, 10, 2);
      v.Vy[k] = real_at(l, 17, 10, 2);
      v.Vz[k] = real_at(l, 27, 10, 2);
      v.FitRms[k] = real_or_wide(l, 37, 10, 5);
      v.FitDet[k] = real_or_wide(l, 47, 10, 5);
    }
    ++i;  // the heading of the line-of-sight velocities; the rows run up to the next time line
    v.CountLos = 0;
    // A time line is one blank and 17 characters, 18 in all. A velocity row reaches at least
    // column 26, so its length cannot be mistaken for that.
    for (; i < lines.size() && lines[i].size() != 18; ++i) {
      const std::string& l = lines[i];
      auto k = static_cast<std::size_t>(v.CountLos++);
      v.LosVel[k] = real_at(l, 7, 10, 2);
      v.LosRms[k] = real_at(l, 17, 10, 2);
    }
    LISTDATA(file.channel, 1, 4, state, r->view(), console);
    ++blocks;
  }
  // With two or more blocks, the step from the last row of one block to the time line of the next
  // is covered too.
  EXPECT_GT(blocks, 1);
  std::string expected;
  join(expected, lines, 3, lines.size());
  EXPECT_EQ(file.bytes(), expected);
}

TEST(ReferenceListing, Distributions) {
  std::vector<std::string> lines = crlf_lines(golden_expected("distributions", "PRN"));
  ASSERT_GT(lines.size(), 3U);
  auto r = std::make_unique<ReportRecords>();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("reference_distributions.out");
  std::size_t i = 3;
  int calls = 0;
  while (i < lines.size()) {
    // One call writes five groups, each a header line followed by its histogram lines, so all five
    // are read before LISTDATA.
    for (std::size_t q = 0; q < 5; ++q) {
      ASSERT_LT(i, lines.size());
      const std::string& l = lines[i++];
      // The groups come in the order Vx, Vy, Vz, Vh, Va, which is not the order of the statistics
      // table; q indexes the scales and histograms in this order.
      ASSERT_EQ(l.substr(1, 2), (std::array<const char*, 5>{"Vx", "Vy", "Vz", "Vh", "Va"}[q]));
      r->times.RecordTimeText = util::time_field(l.substr(5, 17));
      r->scales.GraphMin[q] = static_cast<std::int32_t>(int_at(l, 25, 10));
      r->scales.GraphMax[q] = static_cast<std::int32_t>(int_at(l, 35, 10));
      r->scales.GraphClasses[q] = static_cast<std::int32_t>(int_at(l, 45, 10));
      r->scales.GraphTick[q] = static_cast<std::int32_t>(int_at(l, 55, 10));
      // There is one count for all five groups. Each header overwrites it, so a header with a
      // different count would show up in the final comparison.
      r->solutions.Count3D = static_cast<std::int16_t>(int_at(l, 65, 5));
      const int n = r->scales.GraphClasses[q];
      // A line holds 65 classes of 2 columns and the division rounds up: 65 classes take 1 line,
      // 66 take 2. Zero classes still take one line.
      const int histogram_lines = n == 0 ? 1 : (n + 64) / 65;
      for (int k = 0; k < n; ++k) {
        // Class k = 70 is on the second line at position 5, which is offset 11 or column 12.
        const std::string& h = lines[i + static_cast<std::size_t>(k / 65)];
        std::string field = h.substr(static_cast<std::size_t>(1 + 2 * (k % 65)), 2);
        // The true count behind asterisks is lost; 100 is the smallest positive value too wide for
        // two columns and prints as asterisks again.
        r->stats.Histogram[q][static_cast<std::size_t>(k)] =
            field == "**" ? std::int16_t{100}
                          : static_cast<std::int16_t>(int_at(h, 2 + 2 * (k % 65), 2));
      }
      i += static_cast<std::size_t>(histogram_lines);
    }
    LISTDATA(file.channel, 1, 5, state, r->view(), console);
    ++calls;
  }
  std::string expected;
  join(expected, lines, 3, lines.size());
  EXPECT_EQ(file.bytes(), expected);
  // The console gets this heading once per call, not once per quantity, and with a plain line
  // feed.
  std::string heading = "                 Time       Low      High    # BinsNIVEL\n";
  std::string headings;
  for (int c = 0; c < calls; ++c) headings += heading;
  EXPECT_EQ(console.out(), headings);
}

}  // namespace
}  // namespace qorv::report
