// Tests of the output driver and the report headers.
#include "report/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "listing_fixture.h"
#include "report/graph_line.h"
#include "report/run_reports.h"
#include "report/velocity_table.h"
#include "stats/class_scales.h"
#include "support/capture_console.h"
#include "util/slot.h"

namespace qorv::report {
namespace {

// The run records the report reads, each owned here.
using Records = testing::ReportRecords;
using test::read_file;

// The lines of a report file (CR LF line ends); a missing final line end shows as a last line.
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) out.push_back(bytes.substr(start));
  return out;
}

constexpr std::string_view kHeaderStartLine{" \x1B%9\x11", 5};
constexpr int kHeaderLines = 27;  // the graph header of a run with one bin
constexpr char kRule = kRuleCharacter;

class OutputTest : public ::testing::Test {
 protected:
  std::unique_ptr<Records> r = std::make_unique<Records>();
  ReportState state;
  util::TextOutFile channel;
  test::CaptureConsole console;
  std::string path;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = test::scratch_path(std::string(info->name()) + ".prn");
    ASSERT_TRUE(channel.open(path));
    // One bin, as a one-bin layout lays it out.
    sources::BinTable& b = r->bins;
    b.BinCount = 1;
    b.BinFreqLow[0] = 0.0F;
    b.BinFreqHigh[0] = 30.0F;
    b.BinRangeLow[0] = 200.0F;
    b.BinRangeHigh[0] = 250.0F;
    b.BinZenithWidth[0] = 40.0F;
    b.BinAzimuthWidth[0] = 360.0F;
    const std::string name = "SYNTH";
    std::copy(name.begin(), name.end(), r->opts.StationName.begin());
    at_time("2010 231 07:05:00");
  }
  void TearDown() override {
    channel.close();
    std::remove(path.c_str());
  }

  void graph_mode(std::int16_t kind, std::int16_t content, std::int16_t flags) {
    r->opts.GraphMode = true;
    r->opts.GraphKind = kind;
    r->opts.GraphContent = content;
    r->opts.GraphFlags = flags;
    r->opts.ListKind = 0;
    stats::SCALEDGR(r->scales, kind, r->opts.GraphContent, r->opts);
  }
  void list_mode(std::int16_t list_kind) {
    r->opts.GraphMode = false;
    r->opts.GraphKind = 0;
    r->opts.GraphFlags = 0;
    r->opts.ListKind = list_kind;
    stats::SCALEDGR(r->scales, 0, r->opts.GraphContent, r->opts);
  }
  // The interval start time of the calls that follow.
  void at_time(std::string_view text17) { r->times.IntervalStartText = util::time_field(text17); }
  void report(std::int16_t bin) { OUTPUT(bin, state, channel, r->view(), console); }
  // What the channel holds so far (OUTPUT flushes after every call; GRAPHEAD alone does not).
  std::vector<std::string> lines() {
    channel.flush();
    return split_lines(read_file(channel.write_path()));
  }
  // The graph lines (everything after the first header).
  std::vector<std::string> graph_lines() {
    std::vector<std::string> all = lines();
    if (all.size() < static_cast<std::size_t>(kHeaderLines)) return {};
    return {all.begin() + kHeaderLines, all.end()};
  }
};

char col(const std::string& printed, int column) {  // printed lines carry a leading blank
  return printed.at(static_cast<std::size_t>(column));
}
std::string cols(const std::string& printed, int first, int last) {
  return printed.substr(static_cast<std::size_t>(first),
                        static_cast<std::size_t>(last - first + 1));
}

// --- The graph header ---------------------------------------------------------------------

// The whole graph-mode header, byte for byte: density graph, content 1, default scale, one bin.
TEST_F(OutputTest, GraphHeaderMatchesGoldenFile) {
  graph_mode(1, 1, 0);
  const std::string name("SYNTH\0SN", 8);  // a title with NUL characters is written as it is
  r->opts.StationName = {};
  std::copy(name.begin(), name.end(), r->opts.StationName.begin());
  at_time("2010 231 23:30:00");
  GRAPHEAD(false, channel, state, r->view());
  channel.close();
  const std::string actual = read_file(path);
  testing::expect_golden(actual, "graph_header_content1.prn");
  EXPECT_EQ(split_lines(actual).size(), static_cast<std::size_t>(kHeaderLines));
}

TEST_F(OutputTest, AxisAndTitleLinesWithTheDefaultScale) {
  struct Case {
    std::int16_t content;
    std::string title;
    std::string axis;
    int rule_width;
  };
  std::string content2_axis = "   UT ";
  for (int v = 0; v <= 360; v += 15) {
    char field[8];
    std::snprintf(field, sizeof field, "%5d", v);
    content2_axis += field;
  }
  const Case kCases[] = {
      {1,
       std::string(30, ' ') + "Azimuth ( 6.0 deg, 90=East)" + std::string(30, ' ') +
           "Vh (25.0 m/s)" + std::string(20, ' ') + "Vz (10.0 m/s)",
       "   UT     0   30   60   90  120  150  180  210  240  270  300  330  360"
       "  0  125  250  375  500  625  750  875 1000"
       "-100  -50   0    50  100",
       127},
      {2, std::string(60, ' ') + "Azimuth ( 3.0 deg, 90=East)", content2_axis, 120},
      {6,
       std::string(30, ' ') + "Vx (40.0 m/s)" + std::string(40, ' ') + "Vy (40.0 m/s)" +
           std::string(26, ' ') + "Vz (10.0 m/s)",
       "   UT -1000 -800 -600 -400 -200    0  200  400  600  800 1000"
       "-1000 -800 -600 -400 -200   0  200  400  600  800 1000"
       "-100  -50    0   50 100",
       129},
      // Vh: 120 classes of 8.33 m/s, tick value IROUND(6 x 8.33) = 50, 0 to 1000.
      {3, std::string(60, ' ') + "Vh ( 8.3 m/s)",
       "   UT     0    50   100   150   200   250   300   350   400   450   500"
       "   550   600   650   700   750   800   850   900   950  1000",
       120},
      // Vz: 121 classes of 1.67 m/s, tick value 10, -100 to 100.
      {4, std::string(60, ' ') + "Vz ( 1.7 m/s)",
       "   UT  -100   -90   -80   -70   -60   -50   -40   -30   -20   -10"
       "     0    10    20    30    40    50    60    70    80    90    100",
       121},
      // Va: 72 classes of 5 degrees, tick value 30; Vh: 50 classes of 20 m/s, tick value 100.
      {5,
       std::string(35, ' ') + "Azimuth ( 5.0 deg, 90=East)" + std::string(45, ' ') +
           "Vh (20.0 m/s)",
       "   UT     0    30    60    90   120   150   180   210   240   270   300   330   360"
       "  0  100  200  300  400  500  600  700  800  900  1000",
       125},
      // Vx (Vy): 121 classes of 16.67 m/s, tick value 100, -1000 to 1000.
      {7, std::string(60, ' ') + "Vx (16.7 m/s)",
       "   UT  -1000  -900  -800  -700  -600  -500  -400  -300  -200  -100"
       "     0   100   200   300   400   500   600   700   800   900  1000",
       121},
      {8, std::string(60, ' ') + "Vy (16.7 m/s)",
       "   UT  -1000  -900  -800  -700  -600  -500  -400  -300  -200  -100"
       "     0   100   200   300   400   500   600   700   800   900  1000",
       121},
      // Vx and Vy: 61 classes of 33.33 m/s, tick value 200; the last Vx and the first Vy value
      // stand in 5 columns each.
      {9, std::string(30, ' ') + "Vx (33.3 m/s)" + std::string(30, ' ') + "Vy (33.3 m/s)",
       "   UT  -1000  -800  -600  -400  -200     0   200   400   600   800 1000"
       "-1000  -800  -600  -400  -200     0   200   400   600   800  1000",
       125},
      // Vlos: 120 classes of 1.67 m/s, tick value 10, -100 to 100.
      {10, std::string(60, ' ') + "Vlos ( 1.7 m/s)",
       "   UT  -100   -90   -80   -70   -60   -50   -40   -30   -20   -10"
       "     0    10    20    30    40    50    60    70    80    90    100",
       120},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.content);
    graph_mode(1, c.content, 0);
    GRAPHEAD(false, channel, state, r->view());
    ASSERT_EQ(state.GraphTitleLine.size(), 140U);
    ASSERT_EQ(state.GraphAxisLine.size(), 140U);
    EXPECT_EQ(state.GraphTitleLine, c.title + std::string(140 - c.title.size(), ' '));
    EXPECT_EQ(state.GraphAxisLine, c.axis + std::string(140 - c.axis.size(), ' '));
    EXPECT_EQ(state.RuleWidth, c.rule_width);
  }
  // The content 2 axis holds 25 values, 0 to 360.
  EXPECT_EQ(content2_axis.size(), 6U + 25U * 5U);
}

TEST_F(OutputTest, HeaderEndsWithTitleAxisAndRule) {
  graph_mode(3, 6, 0);
  GRAPHEAD(false, channel, state, r->view());
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), static_cast<std::size_t>(kHeaderLines));
  EXPECT_EQ(l[0], kHeaderStartLine);
  EXPECT_EQ(l[1], std::string(60, ' ') + "DENSITY + STATSITICAL GRAPH   ");
  EXPECT_EQ(l[24], state.GraphTitleLine.substr(0, 138));
  EXPECT_EQ(l[25], state.GraphAxisLine.substr(0, 138));
  // 51 + 51 + 21 + 6 = 129, and one more rule character.
  EXPECT_EQ(l[26], std::string(" \x1B%9\r") + std::string(9, ' ') + std::string(130, kRule));
}

TEST_F(OutputTest, FooterRepeatsTheKeptLinesInReverseOrder) {
  graph_mode(1, 1, 0);
  GRAPHEAD(false, channel, state, r->view());
  const std::vector<std::string> header = lines();
  // A later scale change does not touch the footer of the page already begun.
  graph_mode(1, 2, 0);
  GRAPHEAD(true, channel, state, r->view());
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), header.size() + 3);
  EXPECT_EQ(all[header.size()], header[26]);      // rule
  EXPECT_EQ(all[header.size() + 1], header[25]);  // axis
  EXPECT_EQ(all[header.size() + 2], header[24]);  // title
}

TEST_F(OutputTest, BinTableHasABlockPerTwentyFiveBinsAndNoneWithoutBins) {
  graph_mode(1, 1, 0);
  r->bins.BinCount = 0;
  GRAPHEAD(false, channel, state, r->view());
  const std::vector<std::string> none = lines();
  ASSERT_EQ(none.size(), static_cast<std::size_t>(kHeaderLines - 10));
  EXPECT_EQ(none[9], std::string(30, ' ') +
                         "Frequency-Range Bin Boundries in MHz and Km, Total of   0 defined");
  EXPECT_EQ(none[10], " Cleaning = 0");
}

TEST_F(OutputTest, BinTableOfTheSkySectors) {
  // The cap and the 24 sectors as the bin layout lays them out: each bin's centre and half-width.
  graph_mode(1, 1, 0);
  r->opts.OptionTable[options::kBinLayout] = 4.0F;
  sources::SETBOUNDS(r->bins, r->opts, console);
  EXPECT_EQ(console.out(), "");
  GRAPHEAD(false, channel, state, r->view());
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), static_cast<std::size_t>(kHeaderLines));
  std::string table;
  for (std::size_t i = 9; i < 20; ++i) table += l[i] + "\r\n";
  testing::expect_golden(table, "bin_table_sky_sectors.prn");
}

TEST_F(OutputTest, BinTableRowsOfThreeBins) {
  graph_mode(1, 1, 0);
  sources::BinTable& b = r->bins;
  b.BinCount = 3;
  b.BinFreqLow = {2.0F, 3.3F, 4.5F};
  b.BinFreqHigh = {3.0F, 4.0F, 123.46F};
  b.BinRangeLow = {100.9F, 150.0F, -0.5F};
  b.BinRangeHigh = {199.99F, 250.0F, 123456.0F};
  b.BinZenith = {0.0F, 12.5F, 30.0F};
  b.BinAzimuth = {0.0F, 90.0F, 359.9F};
  b.BinZenithWidth = {40.0F, 10.0F, 5.0F};
  b.BinAzimuthWidth = {360.0F, 45.0F, 1000.0F};
  r->opts.Cleaning = 11;
  GRAPHEAD(false, channel, state, r->view());
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), static_cast<std::size_t>(kHeaderLines));
  const std::vector<std::string> expected = {
      std::string(30, ' ') + "Frequency-Range Bin Boundries in MHz and Km, Total of   3 defined",
      "             1    2    3",
      "  Low  F   2.0  3.3  4.5",
      "  High F   3.0  4.0123.5",
      "  Low  H   100  150    0",  // whole kilometres, truncated toward zero
      "  High H   199  250*****",
      "  Zenith   0.0 12.5 30.0",
      "  Azimuth  0.0 90.0359.9",
      "  BWzen   40.0 10.0  5.0",
      "  BWaz   360.0 45.0*****",
      " ",
      " Cleaning = B",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(l[9 + i], expected[i]) << i;
}

TEST_F(OutputTest, AxisValuesBeyondTheLastFieldAreNotWritten) {
  // Velocity scale 144: Vz runs from -14 to 14 with a tick value of 1, 29 values for the 21
  // fields of content 4; the line stops after the 21st (6).
  r->opts.VelocityScale = 144.0F;
  r->opts.VelocityScaleZ = 14.4F;
  graph_mode(1, 4, 0);
  GRAPHEAD(false, channel, state, r->view());
  std::string expected = "   UT ";
  for (int v = -14, i = 0; v <= 6; ++v, ++i) {
    char field[12];
    std::snprintf(field, sizeof field, "%*d", i == 0 ? 5 : (i == 20 ? 7 : 6), v);
    expected += field;
  }
  EXPECT_EQ(state.GraphAxisLine, expected + std::string(140 - expected.size(), ' '));
}

TEST_F(OutputTest, TickValueRoundingToZeroWritesTheFirstValueOnly) {
  // Velocity scale 4: Vz runs from 0 to 0 in classes of 0.001 m/s, its tick value rounds to 0.
  r->opts.VelocityScale = 4.0F;
  r->opts.VelocityScaleZ = 0.4F;
  graph_mode(1, 1, 0);
  GRAPHEAD(false, channel, state, r->view());
  const std::string expected =
      "   UT     0   30   60   90  120  150  180  210  240  270  300  330  360"
      "  0    1    2    3    4"  // Vh 0 to 4, tick value 1
      "    0";                   // Vz: one value
  EXPECT_EQ(state.GraphAxisLine, expected + std::string(140 - expected.size(), ' '));
}

// --- List-mode headers ----------------------------------------------------------------------

TEST_F(OutputTest, ListHeadersByListKind) {
  struct Case {
    std::int16_t list_kind;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {1, {}},
      {2,
       {"  Vx(North), Vy(East), Vz(Up) Components (m/s).",
        "              Time     Mean Vx    Med Vx  MProb Vx   Mean Vy    Med Vy  MProb Vy"
        "   Mean Vz    Med Vz  MProb Vz     #"}},
      {3,
       {"  Vazimuth(deg, 0=N,90=E), Vhorizontal, Vz (m/s)",
        "              Time     Mean Va    Med Va  MProb Va   Mean Vh    Med Vh  MProb Vh"
        "   Mean Vz    Med Vz  MProb Vz     #"}},
      {4, {"  Individual Velocities"}},
      {5, {"  Probability Distribution Functions"}},
      {6, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.list_kind);
    ASSERT_TRUE(channel.open(path));
    list_mode(c.list_kind);
    PRTHEAD(channel, 0, c.list_kind, false, state, r->view());
    channel.flush();
    EXPECT_EQ(lines(), c.lines);
  }
}

TEST_F(OutputTest, ListKind0WritesTheUnimplementedHeaderOnceAndNothingElse) {
  list_mode(0);
  report(1);
  at_time("2010 231 07:10:00");
  report(1);
  report(-1);
  report(0);
  channel.close();
  EXPECT_EQ(split_lines(read_file(path)),
            std::vector<std::string>{"   **** UNIMPLEMENTED HEADER ****   0 0"});
}

// --- The output driver ---------------------------------------------------------------------

TEST_F(OutputTest, FirstCallWritesTheHeaderBeforeItsLine) {
  graph_mode(1, 1, 0);
  at_time("2010 123 07:05:00");
  report(1);
  const std::vector<std::string> l = lines();  // flushed: readable while the channel is open
  ASSERT_EQ(l.size(), static_cast<std::size_t>(kHeaderLines + 1));
  EXPECT_EQ(l[0], kHeaderStartLine);
  EXPECT_EQ(l[2], std::string(50, ' ') + "Start time: 2010 123 07:05:00");
  const std::string& g = l.back();
  ASSERT_EQ(g.size(), 138U);  // a leading blank and columns 1 to 137
  EXPECT_EQ(cols(g, 1, 9), "07:05    ");
  // Day 123 met first is not a day change: no rule characters between the frame marks.
  EXPECT_EQ(col(g, 10), '|');
  EXPECT_EQ(col(g, 11), ' ');
  EXPECT_EQ(col(g, 137), '|');
  EXPECT_EQ(state.PreviousDay, 123);
  EXPECT_FALSE(state.FirstReport);
}

TEST_F(OutputTest, DayChangeWithNewPageWritesFooterFormFeedAndHeaderInOrder) {
  graph_mode(1, 1, options::kFlagNewPageEachDay | options::kFlagBinNumber);
  at_time("2010 231 23:55:00");
  report(1);
  const std::vector<std::string> first_page = lines();
  ASSERT_EQ(first_page.size(), static_cast<std::size_t>(kHeaderLines + 1));
  at_time("2010 232 00:00:00");
  report(1);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), first_page.size() + 3 + 1 + kHeaderLines + 1);
  std::size_t i = first_page.size();
  EXPECT_EQ(l[i++], first_page[26]);  // the frame rule
  EXPECT_EQ(l[i++], first_page[25]);  // the axis line
  EXPECT_EQ(l[i++], first_page[24]);  // the title line
  EXPECT_EQ(l[i++], " \f");
  EXPECT_EQ(l[i], kHeaderStartLine);
  EXPECT_EQ(l[i + 2], std::string(50, ' ') + "Start time: 2010 232 00:00:00");
  i += kHeaderLines;
  const std::string& g = l[i];
  EXPECT_EQ(cols(g, 1, 9), "  232  1 ");
  std::string plain;
  BLANKLINE(plain, 1, false, r->scales);
  for (int c = 10; c <= 137; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(col(g, c), plain[util::slot(c)] == ' ' ? kRule : plain[util::slot(c)]);
  }
}

TEST_F(OutputTest, DayChangeWithoutNewPageMarksTheLineOnly) {
  graph_mode(1, 1, 0);
  at_time("2010 365 23:55:00");
  report(1);
  at_time("2011 001 00:00:00");
  report(1);
  at_time("2011 001 00:05:00");
  report(1);
  const std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 3U);
  EXPECT_EQ(cols(g[1], 1, 5), "  001");
  EXPECT_EQ(col(g[1], 11), kRule);
  EXPECT_EQ(cols(g[2], 1, 5), "00:05");
  EXPECT_EQ(col(g[2], 11), ' ');
}

TEST_F(OutputTest, LabelOnChangeLeavesTheSecondBinOfAnIntervalUnlabelled) {
  struct Case {
    std::int16_t flags;
    std::string second_label;
  };
  const Case kCases[] = {{options::kFlagLabelOnChange, "     "}, {0, "07:05"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flags);
    ASSERT_TRUE(channel.open(path));
    state = {};
    graph_mode(1, 1, c.flags);
    at_time("2010 231 07:05:00");
    report(1);
    report(2);
    at_time("2010 231 07:10:00");
    report(1);
    const std::vector<std::string> g = graph_lines();
    ASSERT_EQ(g.size(), 3U);
    EXPECT_EQ(cols(g[0], 1, 5), "07:05");
    EXPECT_EQ(cols(g[1], 1, 5), c.second_label);
    EXPECT_EQ(cols(g[2], 1, 5), "07:10");
  }
}

TEST_F(OutputTest, BinNumberInColumns7And8) {
  graph_mode(1, 1, options::kFlagBinNumber);
  report(7);
  report(12);
  report(25);
  const std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 3U);
  EXPECT_EQ(cols(g[0], 6, 8), "  7");
  EXPECT_EQ(cols(g[1], 6, 8), " 12");
  EXPECT_EQ(cols(g[2], 6, 8), " 25");
}

TEST_F(OutputTest, GridTimeAndSunriseMark) {
  graph_mode(1, 1, options::kFlagTimeGrid | options::kFlagSunrise);
  r->times.GridStep = 900.0;
  at_time("2010 231 07:44:59");
  report(1);
  const std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 1U);
  EXPECT_EQ(cols(g[0], 1, 9), "07:30    ");
}

TEST_F(OutputTest, BusiestBinTiesGoToTheLowerBinAndAreKeptWhenNoBinHoldsSources) {
  graph_mode(1, 1, options::kFlagBusiestBin | options::kFlagBinNumber);
  r->bins.BinSources[0] = 2;
  r->bins.BinSources[2] = 5;
  r->bins.BinSources[4] = 5;
  for (std::int16_t bin : std::initializer_list<std::int16_t>{1, 3, 5}) report(bin);
  std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 1U);
  EXPECT_EQ(cols(g[0], 7, 8), " 3");
  EXPECT_EQ(state.BusiestBin, 3);

  // An interval without sources is reported as bin 1; bin 3 stays the busiest: no line.
  r->bins.BinSources = {};
  at_time("2010 231 07:10:00");
  report(-1);
  EXPECT_EQ(graph_lines().size(), 1U);
  EXPECT_EQ(state.BusiestBin, 3);
}

TEST_F(OutputTest, NoBinIsTheBusiestBeforeAnIntervalWithSources) {
  // With and without the empty-interval line: a first interval without sources (reported as
  // bin 1) has no busiest bin, so it gets no line; the header is written all the same.
  for (std::int16_t extra :
       std::initializer_list<std::int16_t>{0, options::kFlagEmptyIntervalLine}) {
    SCOPED_TRACE(extra);
    state = ReportState{};
    ASSERT_TRUE(channel.open(path));  // a fresh report file for each run
    graph_mode(1, 1, options::kFlagBusiestBin | options::kFlagBinNumber | extra);
    r->bins.BinSources = {};
    at_time("2010 231 07:05:00");
    report(-1);
    EXPECT_EQ(lines().size(), static_cast<std::size_t>(kHeaderLines));
    EXPECT_EQ(state.BusiestBin, 0);

    // The next interval's busiest bin gets its line; a later empty interval keeps that bin.
    r->bins.BinSources[1] = 4;
    at_time("2010 231 07:10:00");
    report(2);
    r->bins.BinSources = {};
    at_time("2010 231 07:15:00");
    report(-1);
    const std::vector<std::string> g = graph_lines();
    ASSERT_EQ(g.size(), 1U);
    EXPECT_EQ(cols(g[0], 1, 8), "07:10  2");
    EXPECT_EQ(state.BusiestBin, 2);
  }
}

TEST_F(OutputTest, EmptyIntervalLineWithFlag64HoldsTheTemplateAndLabelsOnly) {
  graph_mode(1, 4, options::kFlagEmptyIntervalLine | options::kFlagBinNumber);
  // Left over from the last bin solved: three velocities in one class.
  r->solutions.Count3D = 3;
  r->stats.Histogram[2][59] = 3;
  report(-1);
  const std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 1U);
  std::string plain;
  BLANKLINE(plain, 4, false, r->scales);
  EXPECT_EQ(g[0], " 07:05" + plain.substr(5, 132));
  // Neither the bin number, nor the count symbol, nor the leftover class: Vz's zero line stays.
  EXPECT_EQ(cols(g[0], 6, 10), "    |");
  EXPECT_EQ(col(g[0], 70), '|');
}

TEST_F(OutputTest, EmptyIntervalWithoutFlag64ShowsWhatTheTablesStillHold) {
  graph_mode(1, 4, options::kFlagBinNumber);
  r->solutions.Count3D = 3;
  r->stats.Histogram[2][59] = 3;
  report(-1);
  const std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 1U);
  EXPECT_EQ(cols(g[0], 1, 8), "07:05  1");
  EXPECT_EQ(col(g[0], 9), OPTI(1));
  EXPECT_EQ(col(g[0], 70), OPTI(15));
}

TEST_F(OutputTest, StatisticalGraphLinesHoldTheTemplateAndLabelsOnly) {
  graph_mode(2, 1, 0);
  r->solutions.Count3D = 3;
  r->stats.Histogram[2][9] = 3;
  report(1);
  const std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 1U);
  std::string plain;
  BLANKLINE(plain, 1, false, r->scales);
  EXPECT_EQ(g[0], " 07:05" + plain.substr(5, 132));
  EXPECT_EQ(lines()[1], std::string(60, ' ') + "STATISTICAL GRAPH             ");
}

TEST_F(OutputTest, Content6LineOfABinWithoutVelocities) {
  graph_mode(3, 6, options::kFlagBusiestBin | options::kFlagTimeGrid);
  r->times.GridStep = 300.0;
  r->bins.BinSources[0] = 4;
  at_time("2010 231 07:07:30");
  report(1);
  // "~" stands for the rule character; Vz's right border (column 139) is not printed.
  std::string expected =
      " 07:05    |    ~    ~    ~    ~    |    ~    ~    ~    ~     |  |    ~    ~    ~    ~    |"
      "    ~    ~    ~    ~     |  |    ~    |    ~    ";
  std::replace(expected.begin(), expected.end(), '~', kRule);
  const std::vector<std::string> g = graph_lines();
  ASSERT_EQ(g.size(), 1U);
  EXPECT_EQ(g[0], expected);
}

TEST_F(OutputTest, ZeroEndsThePassWithoutAHeader) {
  graph_mode(1, 1, 0);
  report(0);
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(state.FirstReport);
}

TEST_F(OutputTest, ALaterPassWritesNoSecondHeader) {
  graph_mode(1, 1, 0);
  report(1);
  report(0);
  channel.close();
  ASSERT_TRUE(channel.open(path));  // the next pass reopens the channel
  at_time("2010 231 07:10:00");
  report(1);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(cols(l[0], 1, 5), "07:10");
}

// --- The statistics a run reads ---------------------------------------------------------

// Whatever a run of the drift scope leaves out of the statistics is read by none of its reports:
// the same bytes with every such cell and the distributions replaced. A run whose reports read
// more is found to read more.
TEST(StatisticsRead, WhatTheDriftScopeLeavesOutNoReportOfItReads) {
  struct Case {
    const char* name;
    bool graph_mode;
    std::int16_t kind;  // list kind, or graph kind
    std::int16_t content;
  };
  const Case cases[] = {
      {"no listing", false, 0, 0},
      {"statistics dump", false, 1, 0},
      {"Cartesian means", false, 2, 0},
      {"polar means", false, 3, 0},
      {"individual velocities", false, 4, 0},
      {"distributions", false, 5, 0},
      {"drift lines", false, 6, 0},
      {"density graph", true, 1, 1},
      {"statistics graph", true, 2, 1},
      {"both graphs", true, 3, 3},
      {"statistics graph 3", true, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<testing::ReportRecords> r = testing::sample_records();
    r->opts.GraphMode = c.graph_mode;
    r->opts.GraphKind = c.graph_mode ? c.kind : std::int16_t{0};
    r->opts.ListKind = c.graph_mode ? std::int16_t{0} : c.kind;
    r->opts.GraphContent = c.content;
    if (c.graph_mode) stats::SCALEDGR(r->scales, c.kind, r->opts.GraphContent, r->opts);
    auto poisoned = std::make_unique<testing::ReportRecords>(*r);
    for (int b = 1; b <= sources::kMaxBins; ++b)
      for (int s = 1; s <= stats::kStatistics; ++s)
        for (int q = 1; q <= stats::kStatQuantities; ++q)
          if (!stats::takes(stats::StatsScope::kDrift, s, q)) poisoned->stat(b, s, q) = 4321.5F;
    for (auto& row : poisoned->stats.Histogram) row.fill(3);

    auto reports = [](const testing::ReportRecords& records, const char* which) {
      const std::string path = test::scratch_path(std::string("statistics_read_") + which + ".prn");
      util::TextOutFile channel;
      EXPECT_TRUE(channel.open(path));
      ReportState state;
      test::CaptureConsole console;
      std::string rows;
      for (std::int16_t bin : {std::int16_t{1}, std::int16_t{2}}) {
        OUTPUT(bin, state, channel, records.view(), console);
        rows += velocity_table_row(bin, "CGm", records.view());
      }
      channel.close();
      std::string out = test::read_file(path) + console.out() + rows;
      std::remove(path.c_str());
      return out;
    };
    const std::string as_taken = reports(*r, "taken");
    const std::string replaced = reports(*poisoned, "replaced");
    if (statistics_read(r->opts) == stats::StatsScope::kDrift) {
      EXPECT_EQ(as_taken, replaced);
    } else {
      EXPECT_NE(as_taken, replaced) << "the scope of all statistics is taken needlessly";
    }
  }
}

}  // namespace
}  // namespace qorv::report
