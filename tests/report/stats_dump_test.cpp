// The group statistics dump of list kind 1.
#include "report/stats_dump.h"

#include <gtest/gtest.h>

#include "listing_fixture.h"
#include "util/run_stop.h"

namespace qorv::report {
namespace {

using testing::crlf_lines;
using testing::ReportFile;
using testing::sample_records;

// Positive values are given in tenths, 40.4 as 404 and 0.05 rounded up to 1. Negative values are
// whole units cut toward zero: -99.9 gives -99 and -0.6 gives 0, where rounding would give -100
// and -1. Both forms fit the three columns of the header.
TEST(StatsDump, PositionValue) {
  const struct {
    float option185;
    std::int32_t p;
  } cases[] = {{40.4F, 404}, {-12.3F, -12}, {-0.4F, 0}, {0.0F, 0},  {50.0F, 500},
               {99.9F, 999}, {-99.9F, -99}, {0.05F, 1}, {-0.6F, 0}, {-1.0F, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option185);
    EXPECT_EQ(dump_position_value(c.option185), c.p);
  }
}

TEST(StatsDump, PositionValueInTheHeader) {
  for (float option : {40.4F, -12.3F, -0.4F}) {
    SCOPED_TRACE(option);
    auto r = sample_records();
    r->opts.OptionTable[options::kStationPosition1] = option;
    ReportState state;
    ReportFile file("p.txt");
    // The status starts at a nonzero value so that the 0 checked below must have been set by the
    // call.
    std::int32_t status = 1;
    WRITEGROUPDATA(file.channel, 1, status, state, r->view());
    EXPECT_EQ(status, 0);
    std::vector<std::string> lines = crlf_lines(file.bytes());
    ASSERT_EQ(lines.size(), 10U);
    // The three inputs cover tenths, whole negative units, and a small negative value that is
    // printed as 0 without a sign.
    EXPECT_EQ(lines[0].substr(78, 3), option > 0.0F ? "404" : option < -1.0F ? "-12" : "  0");
  }
}

TEST(StatsDump, BlockLayout) {
  auto r = sample_records();
  ReportState state;
  ReportFile file("block.txt");
  std::int32_t status = 1;
  WRITEGROUPDATA(file.channel, 2, status, state, r->view());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(state.DumpStarted);
  std::vector<std::string> lines = crlf_lines(file.bytes());
  ASSERT_EQ(lines.size(), 10U);
  EXPECT_EQ(
      lines[0],
      "U 2  4.2 7E5C3A18F6D4B2907E5C3A18F6D4B2907E5C3A181234B2907E5C3A18F  2 8  40  7500  7 96");
  EXPECT_EQ(lines[0].size(), 87U);
  EXPECT_EQ(lines[1],
            "       3.00      4.50    250.50    300.90     15.00     90.00     20.00     45.00"
            "  1356  1360");
  // One leading blank, eight fields of 10 and two counts of 6 make 1 + 80 + 12 = 93.
  EXPECT_EQ(lines[1].size(), 93U);
  // Quantities in the order Vz, Vh, Va, Vx, Vy, rms 3-D, Vlos, rms los; statistics across.
  EXPECT_EQ(lines[2], "    -211.25   -212.25   -213.25   -214.25   -215.25   -216.25   -217.25");
  EXPECT_EQ(lines[5], "     241.25    242.25    243.25    244.25    245.25    246.25    247.25");
  EXPECT_EQ(lines[9], "     281.25    282.25    283.25    284.25    285.25    286.25    287.25");
  // One leading blank and seven statistics of 10 columns make 71.
  for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 71U);
}

TEST(StatsDump, OnlyTheFirstBlockOfThePassIsMarked) {
  auto r = sample_records();
  ReportState state;
  ReportFile file("two.txt");
  std::int32_t status = 1;
  WRITEGROUPDATA(file.channel, 1, status, state, r->view());
  WRITEGROUPDATA(file.channel, 2, status, state, r->view());
  std::vector<std::string> lines = crlf_lines(file.bytes());
  ASSERT_EQ(lines.size(), 20U);
  EXPECT_EQ(lines[0][0], 'U');
  EXPECT_EQ(lines[10][0], ' ');
  // The same interval header digits, different bin numbers and counts.
  EXPECT_EQ(lines[0].substr(1, 65), lines[10].substr(1, 65));
  // These nine characters are the bin number in 3 columns, a field of 2 that is the same in both
  // blocks, and the source count in 4.
  EXPECT_EQ(lines[0].substr(66, 9), "  1 8  12");
  EXPECT_EQ(lines[10].substr(66, 9), "  2 8  40");

  // The driver clears the mark at a later pass: its first block is marked again.
  state.DumpStarted = false;
  ReportFile next("next.txt");
  WRITEGROUPDATA(next.channel, 2, status, state, r->view());
  EXPECT_EQ(crlf_lines(next.bytes())[0][0], 'U');
}

TEST(StatsDump, BinWithoutSourcesWritesNothing) {
  auto r = sample_records();
  // Index 1 belongs to bin 2; a negative source count must be treated like an empty bin.
  r->bins.BinSources[1] = -3;
  ReportState state;
  ReportFile file("none.txt");
  std::int32_t status = 1;
  // Bins 0, 26 and -1 lie outside the range 1 to 25 and must be passed over without an error.
  for (std::int16_t bin : std::initializer_list<std::int16_t>{2, 3, 0, 26, -1}) {
    // The status is set again before each call, or the 0 left by the previous one would satisfy
    // the check.
    status = 1;
    WRITEGROUPDATA(file.channel, bin, status, state, r->view());
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(file.bytes(), "");
  // A skipped bin must leave the mark unused, so that the first block really written still gets
  // it.
  EXPECT_FALSE(state.DumpStarted);
}

TEST(StatsDump, ValuesTooWideForTheirFields) {
  auto r = sample_records();
  // With two decimals this takes 11 characters, one more than the field; the negative value below
  // also takes 11 because of its sign.
  r->stats.table[0][0][0] = 10000000.0F;
  r->stats.table[0][1][0] = -1000000.0F;
  r->stats.table[0][2][0] = 9999999.99F;  // rounds to 10000000.00 in float: too wide as well
  // A digit has one hexadecimal character, so 16 and -1 cannot be shown. Digits 5 and 6 are at
  // offsets 13 and 14 of the header.
  r->digits.set(5, 16);
  r->digits.set(6, -1);
  r->bins.BinSources[0] = 12345;
  r->filter.DopPercent = 1000;
  r->stats.Count3DByBin[0] = 1000000;
  ReportState state;
  ReportFile file("wide.txt");
  std::int32_t status = 1;
  WRITEGROUPDATA(file.channel, 1, status, state, r->view());
  // A value too wide for its field is not a failure: the block is still written in full, with
  // asterisks in place of the value.
  EXPECT_EQ(status, 0);
  std::vector<std::string> lines = crlf_lines(file.bytes());
  ASSERT_EQ(lines.size(), 10U);
  EXPECT_EQ(lines[0].substr(13, 2), "**");
  EXPECT_EQ(lines[0].substr(71, 4), "****");
  EXPECT_EQ(lines[0].substr(84, 3), "***");
  EXPECT_EQ(lines[1].substr(81, 6), "******");
  EXPECT_EQ(lines[2].substr(0, 31), " ******************************");
}

TEST(StatsDump, AFailedWriteStopsTheRunWithStatusSix) {
  auto r = sample_records();
  ReportState state;
  util::TextOutFile full;
  // This Linux device opens normally but refuses written data with the error for a full disk.
  ASSERT_TRUE(full.open("/dev/full"));
  std::int32_t status = -1;
  try {
    WRITEGROUPDATA(full, 1, status, state, r->view());
    EXPECT_EQ(status, 0);
    // A small block can stay in the buffer, so the write may still report 0; the flush forces the
    // data out and brings up the error.
    full.flush();
    ADD_FAILURE() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kWriteFailed);
    EXPECT_EQ(stop.message, "qorv: cannot write '/dev/full': No space left on device");
  }
}

}  // namespace
}  // namespace qorv::report
