// The bin table layouts and the search for a source's bins.
#include "sources/bins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/capture_console.h"
#include "util/slot.h"

namespace qorv::sources {
namespace {

// Checks the two stages of binning. SETBOUNDS turns the run options into a table of frequency,
// range, zenith and azimuth limits, and PARTITION then compares one source with that table, writes
// the numbers of the matching bins to a list, returns how many there are and raises their counts.
// SETBOUNDS has to run first, and again whenever the options change. The counts stay in the table
// between PARTITION calls, so several tests check totals built up over a series of sources.
options::RunOptions layout_options(float layout, float zenith_limit = 30.0F) {
  options::RunOptions opts;
  opts.OptionTable[options::kBinLayout] = layout;
  opts.OptionTable[options::kZenithLimit] = zenith_limit;
  return opts;
}

// Takes the first count entries and ignores the rest of the fixed-size array, where numbers from
// an earlier call may remain.
std::vector<int> listed(const BinNumbers& list, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(list[static_cast<std::size_t>(i)]);
  return out;
}

// Places a source (MHz, km) through PARTITION.
int place(BinTable& bins, const options::RunOptions& opts, float mhz, float km, float zenith,
          float azimuth, BinNumbers& list, float edge_zenith = 40.0F) {
  // PARTITION takes Hz and metres, whereas the table's limits are in MHz and km, so the readable
  // test values are scaled here. The edge zenith matters in these tests only when the zenith limit
  // is 0 and the layout is 1.
  return PARTITION(bins, opts, edge_zenith, mhz * 1000000.0F, km * 1000.0F, zenith, azimuth, list);
}

TEST(SetBounds, LayoutOneIsOneBinOverEverything) {
  test::CaptureConsole console;
  BinTable bins;
  SETBOUNDS(bins, layout_options(1.0F, 30.0F), console);
  EXPECT_EQ(console.out(), "");
  ASSERT_EQ(bins.BinCount, 1);
  EXPECT_EQ(bins.BinFreqLow[0], 0.0F);
  EXPECT_EQ(bins.BinFreqHigh[0], 30.0F);
  EXPECT_EQ(bins.BinRangeLow[0], 60.0F);
  EXPECT_EQ(bins.BinRangeHigh[0], 600.0F);
  EXPECT_EQ(bins.BinZenith[0], 0.0F);
  // The width follows the zenith limit option, 30 here; the next test passes 25 and expects 25.
  EXPECT_EQ(bins.BinZenithWidth[0], 30.0F);
  EXPECT_EQ(bins.BinAzimuth[0], 0.0F);
  EXPECT_EQ(bins.BinAzimuthWidth[0], 360.0F);
}

TEST(SetBounds, LayoutsTwoAndThreeAreTwentyFiveHalfMegahertzBins) {
  for (float layout : {2.0F, 3.0F}) {
    SCOPED_TRACE(layout);
    test::CaptureConsole console;
    BinTable bins;
    SETBOUNDS(bins, layout_options(layout, 25.0F), console);
    EXPECT_EQ(console.out(), "");
    ASSERT_EQ(bins.BinCount, 25);
    for (int b = 1; b <= 25; ++b) {
      const auto i = util::slot(b);
      // Bin 7, for example, runs from 3.0 to 3.5 MHz. Neighbouring bins share a limit, and
      // multiples of 0.5 are exact in float, so equality can be tested.
      EXPECT_EQ(bins.BinFreqLow[i], 0.5F * static_cast<float>(b - 1)) << b;
      EXPECT_EQ(bins.BinFreqHigh[i], 0.5F * static_cast<float>(b)) << b;
      EXPECT_EQ(bins.BinRangeLow[i], 60.0F);
      EXPECT_EQ(bins.BinRangeHigh[i], 600.0F);
      EXPECT_EQ(bins.BinZenithWidth[i], 25.0F);
      EXPECT_EQ(bins.BinAzimuthWidth[i], 360.0F);
    }
    EXPECT_EQ(bins.BinFreqLow[24], 12.0F);
    EXPECT_EQ(bins.BinFreqHigh[24], 12.5F);
  }
}

TEST(SetBounds, WindowModeOneFixesTheRangesOfLayoutsOneToThree) {
  for (float layout : {1.0F, 2.0F, 3.0F}) {
    SCOPED_TRACE(layout);
    options::RunOptions opts = layout_options(layout);
    opts.OptionTable[options::kWindowMode] = 1.0F;
    // The upper range limit comes from the "above" option and the lower one from the "below"
    // option.
    opts.OptionTable[options::kWindowAbove] = 400.0F;
    opts.OptionTable[options::kWindowBelow] = 150.0F;
    test::CaptureConsole console;
    BinTable bins;
    SETBOUNDS(bins, opts, console);
    for (int b = 0; b < bins.BinCount; ++b) {
      EXPECT_EQ(bins.BinRangeLow[static_cast<std::size_t>(b)], 150.0F);
      EXPECT_EQ(bins.BinRangeHigh[static_cast<std::size_t>(b)], 400.0F);
    }
  }
  // Any other window mode keeps 60 to 600 km.
  options::RunOptions opts = layout_options(1.0F);
  // Same limits as before with another mode, so a change in the ranges can come only from the
  // mode.
  opts.OptionTable[options::kWindowMode] = 2.0F;
  opts.OptionTable[options::kWindowAbove] = 400.0F;
  opts.OptionTable[options::kWindowBelow] = 150.0F;
  test::CaptureConsole console;
  BinTable bins;
  SETBOUNDS(bins, opts, console);
  EXPECT_EQ(bins.BinRangeLow[0], 60.0F);
  EXPECT_EQ(bins.BinRangeHigh[0], 600.0F);
}

TEST(SetBounds, LayoutFourIsACapAndThreeRingsOfEightSectors) {
  options::RunOptions opts = layout_options(4.0F);
  // A fixed window is set so that the ranges of the cap and of the rings differ and can be told
  // apart.
  opts.OptionTable[options::kWindowMode] = 1.0F;
  opts.OptionTable[options::kWindowAbove] = 400.0F;
  opts.OptionTable[options::kWindowBelow] = 150.0F;
  test::CaptureConsole console;
  BinTable bins;
  SETBOUNDS(bins, opts, console);

  EXPECT_EQ(console.out(), "");
  ASSERT_EQ(bins.BinCount, 25);

  // The zenith cap keeps 60 to 600 km whatever the window mode.
  EXPECT_EQ(bins.BinZenith[0], 0.0F);
  EXPECT_EQ(bins.BinZenithWidth[0], 10.0F);
  EXPECT_EQ(bins.BinAzimuth[0], 0.0F);
  EXPECT_EQ(bins.BinAzimuthWidth[0], 360.0F);
  EXPECT_EQ(bins.BinRangeLow[0], 60.0F);
  EXPECT_EQ(bins.BinRangeHigh[0], 600.0F);

  // Ring by ring, the sectors clockwise from North: centre and half-width of each.
  for (int b = 2; b <= 25; ++b) {
    SCOPED_TRACE(b);
    // Bins 2 to 9 form ring 0, 10 to 17 ring 1 and 18 to 25 ring 2. Bin 14 gives ring 12 / 8 = 1
    // and sector 12 % 8 = 4, so its centre is at zenith 25 and azimuth 202.5.
    const int ring = (b - 2) / 8;
    const int sector = (b - 2) % 8;
    const auto i = util::slot(b);
    EXPECT_EQ(bins.BinZenith[i], 15.0F + 10.0F * static_cast<float>(ring));
    EXPECT_EQ(bins.BinZenithWidth[i], 5.0F);
    EXPECT_EQ(bins.BinAzimuth[i], 22.5F + 45.0F * static_cast<float>(sector));
    EXPECT_EQ(bins.BinAzimuthWidth[i], 22.5F);
    EXPECT_EQ(bins.BinFreqLow[i], 0.0F);
    EXPECT_EQ(bins.BinFreqHigh[i], 30.0F);
    EXPECT_EQ(bins.BinRangeLow[i], 150.0F);
    EXPECT_EQ(bins.BinRangeHigh[i], 400.0F);
  }
}

TEST(SetBounds, LayoutOutOfRangeGivesTheMenuLinesAndLayoutOne) {
  // The whole numbers just outside the valid range of 1 to 4.
  for (float layout : {0.0F, 5.0F}) {
    SCOPED_TRACE(layout);
    options::RunOptions opts = layout_options(layout);
    test::CaptureConsole expected;
    options::GETINT(1, 4, opts, options::kBinLayout, expected);
    // Without this check, two empty outputs would compare equal and the test would pass with no
    // message printed.
    ASSERT_NE(expected.out(), "");

    test::CaptureConsole console;
    BinTable bins;
    SETBOUNDS(bins, opts, console);
    EXPECT_EQ(console.out(), expected.out());
    EXPECT_EQ(bins.BinCount, 1);
    EXPECT_EQ(bins.BinFreqHigh[0], 30.0F);
  }
}

TEST(SetBounds, ClearsTheCountsAndStartsAgainAtEveryPass) {
  test::CaptureConsole console;
  BinTable bins;
  const options::RunOptions opts = layout_options(2.0F);
  SETBOUNDS(bins, opts, console);
  // Stale counts that the second pass must clear. The bin count must also come out as 25 again and
  // not grow from its old value.
  bins.BinSources.fill(7);
  SETBOUNDS(bins, opts, console);
  EXPECT_EQ(bins.BinCount, 25);
  for (std::int16_t n : bins.BinSources) EXPECT_EQ(n, 0);
}

TEST(Partition, FrequencyAndRangeLimitsAreInclusive) {
  test::CaptureConsole console;
  BinTable bins;
  const options::RunOptions opts = layout_options(2.0F);
  SETBOUNDS(bins, opts, console);

  BinNumbers list{};
  // 0.5 MHz is the upper limit of bin 1 and the lower limit of bin 2, so the source is listed and
  // counted in both. The bin counts can therefore add up to more than the number of sources.
  EXPECT_EQ(place(bins, opts, 0.5F, 300.0F, 10.0F, 0.0F, list), 2);
  EXPECT_EQ(listed(list, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(bins.BinSources[0], 1);
  EXPECT_EQ(bins.BinSources[1], 1);
  EXPECT_EQ(bins.BinSources[2], 0);

  struct Case {
    float mhz, km;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {0.25F, 60.0F, {1}},   {0.25F, 600.0F, {1}}, {0.25F, 59.9F, {}},  {0.25F, 600.1F, {}},
      {12.5F, 300.0F, {25}}, {12.6F, 300.0F, {}},  {3.2F, 300.0F, {7}}, {0.0F, 300.0F, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mhz << " MHz " << c.km << " km");
    list = {};
    const int n = place(bins, opts, c.mhz, c.km, 0.0F, 0.0F, list);
    EXPECT_EQ(listed(list, n), c.expected);
    // CHOOSE reads a stored bin list up to its first zero, so the entry after the last number has
    // to be 0.
    EXPECT_EQ(list[static_cast<std::size_t>(n)], 0);
  }
}

TEST(Partition, SourceInNoBinCountsNowhere) {
  test::CaptureConsole console;
  BinTable bins;
  const options::RunOptions opts = layout_options(2.0F);
  SETBOUNDS(bins, opts, console);
  BinNumbers list{};
  EXPECT_EQ(place(bins, opts, 12.6F, 300.0F, 0.0F, 0.0F, list), 0);
  for (std::int16_t n : bins.BinSources) EXPECT_EQ(n, 0);
}

TEST(Partition, ZeroZenithLimitFollowsTheRecordsEdge) {
  test::CaptureConsole console;
  BinTable bins;
  const options::RunOptions edge = layout_options(1.0F, 0.0F);
  SETBOUNDS(bins, edge, console);
  BinNumbers list{};
  EXPECT_EQ(place(bins, edge, 5.0F, 300.0F, 45.0F, 0.0F, list, 45.0F), 1);
  // With a zenith limit of 0, PARTITION writes the edge it is given into the table, so the width
  // is changed by placing a source and not by SETBOUNDS.
  EXPECT_EQ(bins.BinZenithWidth[0], 45.0F);
  EXPECT_EQ(place(bins, edge, 5.0F, 300.0F, 45.1F, 0.0F, list, 45.0F), 0);
  // The next record's edge replaces it.
  EXPECT_EQ(place(bins, edge, 5.0F, 300.0F, 45.1F, 0.0F, list, 50.0F), 1);

  // A zenith limit of 30 ignores the edge.
  const options::RunOptions fixed = layout_options(1.0F, 30.0F);
  // Rebuilds the table, which still holds the width of 50 from the last edge.
  SETBOUNDS(bins, fixed, console);
  EXPECT_EQ(place(bins, fixed, 5.0F, 300.0F, 30.0F, 0.0F, list, 45.0F), 1);
  EXPECT_EQ(place(bins, fixed, 5.0F, 300.0F, 30.1F, 0.0F, list, 45.0F), 0);
  EXPECT_EQ(bins.BinZenithWidth[0], 30.0F);
}

TEST(Partition, EachSkySectorHoldsItsOwnSourcesAndItsLimitsBelongToBoth) {
  test::CaptureConsole console;
  BinTable bins;
  // With the sky sectors a zenith limit of 0 does not bring in the map's edge.
  const options::RunOptions opts = layout_options(4.0F, 0.0F);
  SETBOUNDS(bins, opts, console);
  struct Case {
    float zenith, azimuth;
    std::vector<int> bins;
  };
  // A ring bin's number is 2 + 8 * ring + sector, so zenith 25 and azimuth 200 give 2 + 8 + 4 =
  // 14. At zenith 20 and azimuth 90 two rings meet two sectors, which makes four bins. Azimuth
  // does not wrap: 0 belongs to the first sector alone and 360 to the last alone.
  const Case cases[] = {
      {5.0F, 200.0F, {1}},
      {0.0F, 0.0F, {1}},
      {15.0F, 10.0F, {2}},    // ring 10-20, sector 0-45
      {15.0F, 100.0F, {4}},   // sector 90-135
      {25.0F, 200.0F, {14}},  // ring 20-30, sector 180-225
      {35.0F, 350.0F, {25}},  // ring 30-40, sector 315-360
      {35.0F, 359.9F, {25}},
      {35.0F, 360.0F, {25}},
      // On a limit: in both neighbours.
      {10.0F, 100.0F, {1, 4}},
      {20.0F, 100.0F, {4, 12}},
      {30.0F, 100.0F, {12, 20}},
      {40.0F, 100.0F, {20}},
      {15.0F, 45.0F, {2, 3}},
      {15.0F, 0.0F, {2}},
      {20.0F, 90.0F, {3, 4, 11, 12}},
      // Beyond the last ring: in no bin.
      {40.1F, 100.0F, {}},
      {45.0F, 100.0F, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zenith " << c.zenith << " azimuth " << c.azimuth);
    BinNumbers list{};
    // The edge of 45 lies beyond the last ring, yet zenith 45 must still match nothing, since the
    // rings end at 40.
    const int n = place(bins, opts, 5.0F, 300.0F, c.zenith, c.azimuth, list, 45.0F);
    EXPECT_EQ(listed(list, n), c.bins);
  }
  EXPECT_EQ(bins.BinZenithWidth[0], 10.0F);
  EXPECT_EQ(bins.BinSources[0], 3);  // the two in the cap and the one on its edge
  // Azimuth 100 at zeniths 15, 10 and 20, and the corner at zenith 20, azimuth 90.
  EXPECT_EQ(bins.BinSources[util::slot(4)], 4);
  EXPECT_EQ(bins.BinSources[util::slot(25)], 3);
}

TEST(Partition, CountOfABinStopsAtItsLargestValue) {
  test::CaptureConsole console;
  BinTable bins;
  const options::RunOptions opts = layout_options(1.0F);
  SETBOUNDS(bins, opts, console);
  // One below the largest 16-bit signed value: the first source brings the count to 32767 and the
  // second must leave it there instead of wrapping to a negative number. The second source is
  // still listed in the bin, as its return value of 1 shows.
  bins.BinSources[0] = 32766;
  BinNumbers list{};
  EXPECT_EQ(place(bins, opts, 5.0F, 300.0F, 0.0F, 0.0F, list), 1);
  EXPECT_EQ(place(bins, opts, 5.0F, 300.0F, 0.0F, 0.0F, list), 1);
  EXPECT_EQ(bins.BinSources[0], 32767);
}

}  // namespace
}  // namespace qorv::sources
