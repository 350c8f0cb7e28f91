// The menu check and the derived run values.
#include "options/run_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/capture_console.h"

namespace qorv::options {
namespace {

// GETINT takes the lowest and highest allowed value, the raw entry, its code and the console. A
// value outside the range is replaced by the lowest one, never by the nearest: 9 in 0 to 6 gives
// 0, not 6.
TEST(RunOptions, GetintReportsAndSubstitutesTheLowestValue) {
  test::CaptureConsole console;
  EXPECT_EQ(GETINT(0, 6, 9.0F, 128, console), 0);
  EXPECT_EQ(console.out(), " ****..Menu option error..128\n ACTION---> option changed to  0\n");
  console.clear();
  // The fraction is dropped, not rounded: 2.9 gives 2, where rounding would give 3.
  EXPECT_EQ(GETINT(0, 5, 2.9F, 136, console), 2);
  EXPECT_EQ(GETINT(0, 5, 1.0e30F, 136, console), 0);  // saturates, then out of range
  EXPECT_EQ(GETINT(-96, 96, -96.5F, 22, console), -96);
}

// An entry left at 0 counts as absent and takes its default, such as 9999 for MaxDop. Values that
// are given but too small are replaced as well: MinSrc 1 becomes 3 and MinLobe -5 becomes 100.
TEST(RunOptions, DerivedValuesAndDefaults) {
  RunOptions o;
  o.OptionTable[kReportMode] = 1;
  o.OptionTable[kListKind] = 6;
  o.OptionTable[kReportFile] = 2;
  o.OptionTable[kIntervalMode] = 3;
  o.OptionTable[kWeightMode] = 2.9F;
  o.OptionTable[kMinSrc] = 1;
  o.OptionTable[kMinLobe] = -5;
  o.OptionTable[kVerrPercent] = 20;
  test::CaptureConsole console;
  derive_before_channel(o, console);
  derive_after_channel(o, console);
  EXPECT_EQ(console.out(), "");
  EXPECT_FALSE(o.GraphMode);
  EXPECT_EQ(o.ListKind, 6);
  EXPECT_TRUE(o.DvlFile);
  EXPECT_EQ(o.Weight, 2);
  EXPECT_EQ(o.MinSrc, 3);
  EXPECT_EQ(o.MaxDop, 9999);
  EXPECT_EQ(o.SrcErr, 9999);
  EXPECT_EQ(o.MinLobe, 100);
  EXPECT_FLOAT_EQ(o.Verr, 0.2F);
  EXPECT_EQ(o.MaxSubcases, 9999999);
  EXPECT_FLOAT_EQ(o.VelocityScale, 1000.0F);
  EXPECT_FLOAT_EQ(o.MaxVh, 99999.9F);
  // The same object is derived again, so both steps must recompute from OptionTable and not keep
  // earlier results. Here 0 percent switches Verr from 0.2 to 999.999.
  o.OptionTable[kVerrPercent] = 0;
  o.OptionTable[kVelocityScale] = 500;
  derive_before_channel(o, console);
  derive_after_channel(o, console);
  EXPECT_FLOAT_EQ(o.Verr, 999.999F);
  EXPECT_FLOAT_EQ(o.VelocityScaleZ, 50.0F);
}

TEST(RunOptions, MenuErrorLinesComeInTableOrder) {
  RunOptions o;  // everything absent: the entries whose range starts at 1 complain
  test::CaptureConsole console;
  derive_before_channel(o, console);
  derive_after_channel(o, console);
  // The whole text is compared, so moving the check of 134 ahead of that of 104 fails here.
  EXPECT_EQ(console.out(),
            " ****..Menu option error..104\n ACTION---> option changed to  1\n"
            " ****..Menu option error..134\n ACTION---> option changed to  1\n");
  // The replacement reaches the derived field too: the absent 0 becomes 1.
  EXPECT_EQ(o.IntervalMode, 1);
}

TEST(RunOptions, GraphFlagsCountEntry120WhateverGetintMakesOfIt) {
  RunOptions o;
  o.OptionTable[kReportMode] = 2;
  o.OptionTable[kGraphKind] = 1;
  o.OptionTable[kGraphContent] = 1;
  o.OptionTable[kBusiestBinOnly] = 1;
  o.OptionTable[kGridStep] = 20;  // out of range: still bit 8, and the menu lines twice
  o.OptionTable[kEmptyIntervalLines] = 1;
  o.OptionTable[kIntervalMode] = 4;
  test::CaptureConsole console;
  derive_before_channel(o, console);
  derive_after_channel(o, console);
  // The sum is 73. Its 8 comes from the raw entry 20, although GETINT has turned that value into 0
  // for GridStep.
  EXPECT_EQ(o.GraphFlags, 1 + 8 + 64);
  EXPECT_EQ(o.GridStep, 0.0);
  EXPECT_EQ(console.out(),
            " ****..Menu option error..120\n ACTION---> option changed to  0\n"
            " ****..Menu option error..120\n ACTION---> option changed to  0\n");
}

TEST(RunOptions, ReadinputChecksStartAndEndTimes) {
  RunOptions o;
  o.OptionTable[kMenuCheck1] = 1;
  o.OptionTable[kMenuCheck2] = 1;
  o.OptionTable[kMenuCheckM013Third] = 1;
  // One digit per entry, as the settings reader stores a digit string. Read together they are
  // 10123153000 and 10100000000; the fourth digit, 2 against 0, puts the start after the end.
  const int start[] = {1, 0, 1, 2, 3, 1, 5, 3, 0, 0, 0};
  const int end[] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < kTimeDigitEntries; ++i) {
    o.OptionTable[static_cast<std::size_t>(kStartTime + i)] = static_cast<float>(start[i]);
    o.OptionTable[static_cast<std::size_t>(kEndTime + i)] = static_cast<float>(end[i]);
  }
  o.OptionTable[kScreenPlots] = -1;
  test::CaptureConsole console;
  READINPUT(o, console);
  EXPECT_EQ(console.out(),
            " ****..Menu option error..****\n"
            " Entered start time exceeds entered ending time Code = 44, 56\n"
            " ACTION---> Options changed to STARTTIME=0, ENDTIME=0\n");
  // A negative entry passes through with its sign and without a menu line.
  EXPECT_EQ(o.DisplayMode, -1);
  EXPECT_FLOAT_EQ(o.option(kStartTime), 1.0F);  // the entries themselves are kept
}

// The menu lines of the start-up check for the channel modes and for an entry whose range starts
// below zero (written with the lowest value in I3, sign included).
TEST(RunOptions, ReadinputMenuLinesByChannelMode) {
  struct Entry {
    int code;
    float value;
  };
  // Codes not listed in entries stay 0, and out is the complete console text.
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* out;
  };
  // Entry 16 holds the mode, so the last case runs in mode 0 by leaving it out. There 100 exceeds
  // 96 and becomes -96, which fills all three columns and leaves no blank after "to".
  const Case kCases[] = {
      {"mode 2: code 18 absent, code 28 = 5 checks 30 to 33",
       {{10, 1}, {12, 1}, {16, 2}, {28, 5}, {30, 16}},
       " ****..Menu option error.. 18\n ACTION---> option changed to  1\n"
       " ****..Menu option error.. 30\n ACTION---> option changed to  0\n"},
      {"mode 3: code 40 absent",
       {{10, 1}, {12, 1}, {16, 3}, {18, 1}, {26, 1}},
       " ****..Menu option error.. 40\n ACTION---> option changed to  1\n"},
      {"mode 0: code 22 above its range",
       {{10, 1}, {12, 1}, {26, 1}, {22, 100}},
       " ****..Menu option error.. 22\n ACTION---> option changed to-96\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh options for each case keep entries of one mode from leaking into the next.
    RunOptions o;
    for (const Entry& e : c.entries) o.OptionTable[static_cast<std::size_t>(e.code)] = e.value;
    test::CaptureConsole console;
    READINPUT(o, console);
    EXPECT_EQ(console.out(), c.out);
    // Replacements are only reported, not stored: entry 22 still holds 100 after the line that
    // names -96.
    for (const Entry& e : c.entries) {
      EXPECT_EQ(o.option(e.code), e.value) << e.code;  // the entries themselves are kept
    }
  }
}

}  // namespace
}  // namespace qorv::options
