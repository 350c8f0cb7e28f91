// Test support of the listings: a hand-filled set of the run records the listings read, a report
// file in the scratch directory, and golden-file comparison.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "report/output.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/slot.h"
#include "util/text_file.h"
#include "util/time_code.h"

namespace qorv::report::testing {

// The run records a listing reads, each owned here.
struct ReportRecords {
  options::RunOptions opts;
  options::RunIdentities ids;
  sources::BinTable bins;
  solver::BinSolutions solutions;
  stats::GroupStats stats;
  stats::GraphScales scales;
  util::RunTimes times;
  input::SkyMapRecord record;
  input::RangeFreqSpan span;
  input::DigitSlots digits;
  solver::DopFilterCounters filter;
  input::RangeFreqSpan interval_span;

  ReportView view() const {
    return ReportView{opts,  ids,    bins, solutions, stats,  scales,
                      times, record, span, digits,    filter, interval_span};
  }
  // GroupStats entry of bin b, statistic s, quantity q (all 1-based).
  float& stat(int b, int s, int q) {
    return stats.table[util::slot(b)][util::slot(s)][util::slot(q)];
  }
};

// A small interval of two bins, every value distinct so that a misplaced column shows:
// statistic s of quantity q in bin b is b*100 + q*10 + s + 0.25, negative for Vz (q = 1).
inline std::unique_ptr<ReportRecords> sample_records() {
  auto r = std::make_unique<ReportRecords>();
  r->opts.OptionTable[options::kStationPosition1] = 50.0F;
  r->opts.OptionTable[options::kStationPosition2] = 14.6F;
  r->opts.OptionTable[options::kCoordinateCode] = 7.0F;
  r->ids.StationCode = "TST01";
  for (int d = 1; d <= input::kDigitsRead; ++d)
    r->digits.set(d, static_cast<std::int16_t>((d * 7) % 16));
  r->digits.set(41, 1);
  r->digits.set(42, 2);
  r->digits.set(43, 3);

  sources::BinTable& t = r->bins;
  t.BinCount = 3;
  t.BinFreqLow = {2.0F, 3.0F, 4.5F};
  t.BinFreqHigh = {3.0F, 4.5F, 6.0F};
  t.BinRangeLow = {200.0F, 250.5F, 300.0F};
  t.BinRangeHigh = {250.0F, 300.9F, 350.0F};
  t.BinZenith = {0.0F, 15.0F, 0.0F};
  t.BinAzimuth = {0.0F, 90.0F, 0.0F};
  t.BinZenithWidth = {40.0F, 20.0F, 40.0F};
  t.BinAzimuthWidth = {360.0F, 45.0F, 360.0F};
  t.BinSources = {12, 40, 0};

  for (int b = 1; b <= 3; ++b)
    for (int s = 1; s <= stats::kStatistics; ++s)
      for (int q = 1; q <= stats::kStatQuantities; ++q)
        r->stat(b, s, q) = static_cast<float>(q == 1 ? -1 : 1) *
                           (static_cast<float>(b * 100 + q * 10 + s) + 0.25F);
  r->stats.Count3DByBin = {5, 1356, 0};
  r->stats.CountLosByBin = {7, 1360, 0};

  r->times.IntervalStartText = util::time_field("2010 231 07:05:00");
  r->times.RecordTimeText = util::time_field("2010 231 07:06:00");
  r->record.GroupCode = 7;
  r->filter.DopPercent = 96;
  r->span = {220.7F, 235.2F, 2.8F, 4.1F};
  r->interval_span = {221.5F, 230.0F, 2.8F, 3.75F};

  solver::BinSolutions& v = r->solutions;
  v.Count3D = 3;
  v.Vx[0] = 26.27F, v.Vy[0] = 15.43F, v.Vz[0] = -6.17F, v.FitRms[0] = 0.0F, v.FitDet[0] = 1234.5F;
  v.Vx[1] = 63.4F, v.Vy[1] = 53.65F, v.Vz[1] = -0.88F, v.FitRms[1] = 3.90541F;
  v.FitDet[1] = 123456.0F;  // too wide for F10.5
  v.Vx[2] = -1234567.0F;    // too wide for F10.2
  v.Vy[2] = 0.5F, v.Vz[2] = -0.25F, v.FitRms[2] = 12.0F, v.FitDet[2] = -0.001F;
  v.CountLos = 2;
  v.LosVel[0] = 12.5F, v.LosRms[0] = 0.75F;
  v.LosVel[1] = -9.7F, v.LosRms[1] = 1.18F;

  // Rows Vx, Vy, Vz, Vh, Va, Vlos: 180 classes (three histogram lines), 65 (one full line),
  // 66 (a line of one count), 0 (an empty line), 3; the Vlos row is never listed.
  stats::GraphScales& g = r->scales;
  g.GraphMin = {-1000, -500, -100, 0, 0, -100};
  g.GraphMax = {1000, 500, 100, 1000, 360, 100};
  g.GraphClasses = {180, 65, 66, 0, 3, 4};
  g.GraphTick = {0, 50, 25, 125, 30, 10};
  auto& h = r->stats.Histogram;
  h[0][0] = 5, h[0][64] = 12, h[0][65] = 100, h[0][179] = 99;
  h[1][0] = 1, h[1][64] = 65;
  h[2][65] = 66;
  h[3][0] = 44;  // not listed: the row has no classes
  h[4] = {};
  h[4][0] = 1, h[4][1] = 2, h[4][2] = 300, h[4][3] = 9;
  h[5][0] = 77;
  return r;
}

// The bytes of the file `name` of the test data (data/).
inline std::string data_bytes(const std::string& name) {
  return test::read_file(std::string(QORV_TEST_DATA) + "/" + name);
}

// The bytes of an expected output file of a golden case (tests/golden/cases/<case>/expected/):
// the reports the whole program writes, read here so the module's tests check the same bytes.
inline std::string golden_expected(const std::string& golden_case, const std::string& file) {
  return test::read_file(std::string(QORV_SOURCE_DIR) + "/tests/golden/cases/" + golden_case +
                         "/expected/" + file);
}

// Lines of a CR LF text, without their line ends.
inline std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A report file in the scratch directory.
class ReportFile {
 public:
  explicit ReportFile(const std::string& name) : path_(test::scratch_path(name)) {
    EXPECT_TRUE(channel.open(path_));
  }
  // Closes the channel and returns every byte written.
  std::string bytes() {
    channel.close();
    return test::read_file(path_);
  }

  util::TextOutFile channel;

 private:
  std::string path_;
};

// Compares bytes with the golden file `name` of the test data; on a difference the actual bytes
// are left in the temporary folder for review.
inline void expect_golden(const std::string& actual, const std::string& name) {
  std::string expected = data_bytes(name);
  if (actual == expected) return;
  std::string out = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
  test::write_file(out, actual);
  ADD_FAILURE() << "output differs from golden file " << name << "; actual bytes in " << out;
  EXPECT_EQ(crlf_lines(actual), crlf_lines(expected));
}

}  // namespace qorv::report::testing
