// The adaptive range window: hmF2 from the ionosphere file, and the middle of the sounding's
// ranges.
#include "sources/range_window.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"
#include "util/run_stop.h"

namespace qorv::sources {
namespace {

const std::string kData = QORV_TEST_DATA;

struct Limits {
  float low;
  float high;
};

// The range limits, after checking that all 25 slots hold the same pair.
Limits window_of(const BinTable& bins) {
  for (std::size_t i = 1; i < bins.BinRangeLow.size(); ++i) {
    EXPECT_EQ(bins.BinRangeLow[i], bins.BinRangeLow[0]) << "slot " << i + 1;
    EXPECT_EQ(bins.BinRangeHigh[i], bins.BinRangeHigh[0]) << "slot " << i + 1;
  }
  return {bins.BinRangeLow[0], bins.BinRangeHigh[0]};
}

void set_time(input::SkyMapRecord& r, int yy, int day, int hour, int minute, int second) {
  const int digits[11] = {yy / 10,   yy % 10,     day / 100,   day / 10 % 10, day % 10,   hour / 10,
                          hour % 10, minute / 10, minute % 10, second / 10,   second % 10};
  for (int n = 1; n <= 11; ++n) r.HeaderDigits.set(n, static_cast<std::int16_t>(digits[n - 1]));
}

struct Adepopt : testing::Test {
  options::RunOptions opts;
  WindowState state;
  BinTable bins;
  input::SkyMapRecord record;

  void SetUp() override {
    opts.OptionTable[options::kWindowMode] = 2.0F;
    opts.OptionTable[options::kWindowAbove] = 60.0F;  // above
    opts.OptionTable[options::kWindowBelow] = 50.0F;  // below
    bins.BinRangeLow.fill(60.0F);
    bins.BinRangeHigh.fill(600.0F);
    set_time(record, 24, 100, 12, 0, 0);
  }
  // One call at a sounding frequency in kHz; the window it leaves.
  Limits call(const std::string& file, float frequency_khz) {
    record.Frequency = frequency_khz;
    ADEPOPT(state, record, opts, bins, kData + "/" + file);
    return window_of(bins);
  }
};

void expect_window(const Limits& got, float low, float high) {
  EXPECT_EQ(got.low, low);
  EXPECT_EQ(got.high, high);
}

TEST_F(Adepopt, AFoF2WithoutAPointHasTwoImpliedDecimals) {
  // "     502" in the F8.2 field reads as 5.02 MHz, which serves a sounding at 5.00 MHz.
  expect_window(call("fohmf2_implied_point.dat", 5000.0F), 230.0F, 340.0F);
}

TEST_F(Adepopt, LineInTheFiveMinutesBeforeTheSoundingServesItsSweep) {
  const std::string file = "fohmf2_sweep.dat";
  // 11:50 lies before the window; 11:57 with foF2 5.02 and hmF2 280 matches 5.00 MHz.
  expect_window(call(file, 5000.0F), 230.0F, 340.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 2);
  EXPECT_EQ(state.search_state, 1);
  // A higher frequency within 0.05 MHz of foF2 is served by the same line, without reading.
  expect_window(call(file, 5060.0F), 230.0F, 340.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 2);
  // Beyond it the search reads on and meets 12:03, later than the sounding: an empty window.
  expect_window(call(file, 5080.0F), 0.0F, 0.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 3);
  EXPECT_EQ(state.search_state, 2);
  // Higher frequencies of the sweep read nothing and keep the window empty.
  expect_window(call(file, 5100.0F), 0.0F, 0.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 3);
  // A lower frequency starts a new sweep: reading resumes after 12:03 and finds 12:07 for the
  // sounding at 12:10.
  set_time(record, 24, 100, 12, 10, 0);
  expect_window(call(file, 4000.0F), 210.0F, 320.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 4);
}

TEST_F(Adepopt, FrequencyMatchesWithinFiftyKilohertz) {
  struct Case {
    float frequency_khz;
    bool matches;
  };
  for (const Case c : {Case{4970.0F, true}, Case{5070.0F, true}, Case{5020.0F, true},
                       Case{4960.0F, false}, Case{5080.0F, false}}) {
    SCOPED_TRACE(c.frequency_khz);
    state = WindowState{};
    const Limits got = call("fohmf2_sweep.dat", c.frequency_khz);
    if (c.matches) {
      expect_window(got, 230.0F, 340.0F);
    } else {
      expect_window(got, 0.0F, 0.0F);
    }
  }
}

TEST_F(Adepopt, WindowStartsFiveMinutesBeforeTheSoundingAndEndsAtIt) {
  const std::string file = "fohmf2_window.dat";
  // 11:54:59 (foF2 5.00, 270 km) is outside; 11:55:00 (7.00) is inside but does not match;
  // 12:00:00 (5.00, 310 km) is inside and matches.
  expect_window(call(file, 5000.0F), 260.0F, 370.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 3);

  // At 7 MHz the line at exactly 11:55:00 matches.
  state = WindowState{};
  expect_window(call(file, 7000.0F), 250.0F, 360.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 2);
}

TEST_F(Adepopt, AnotherYearNeverMatches) {
  const std::string file = "fohmf2_other_year.dat";
  // Year 23 at 11:57 with the right foF2: no match; 12:03 (year 23) ends the search.
  expect_window(call(file, 5020.0F), 0.0F, 0.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 2);
  // The next sweep, at 12:06, reads on and finds the year-24 line at 12:05.
  set_time(record, 24, 100, 12, 6, 0);
  expect_window(call(file, 5000.0F), 240.0F, 350.0F);
}

TEST_F(Adepopt, EndOfTheFileEmptiesTheWindowFromThenOn) {
  const std::string file = "fohmf2_other_year.dat";
  set_time(record, 24, 101, 0, 0, 0);  // later than every line
  expect_window(call(file, 5000.0F), 0.0F, 0.0F);
  EXPECT_EQ(static_cast<long>(state.lines_read), 3);
  EXPECT_EQ(state.search_state, 0);
  expect_window(call(file, 4000.0F), 0.0F, 0.0F);
  expect_window(call(file, 5000.0F), 0.0F, 0.0F);
}

TEST_F(Adepopt, TimesLateInTheYearCompareAlike) {
  // Day 300 lies beyond the exact range of single precision seconds (2 s steps there).
  set_time(record, 24, 300, 12, 0, 1);
  expect_window(call("fohmf2_late.dat", 5000.0F), 230.0F, 340.0F);
}

TEST_F(Adepopt, MissingFileStopsTheRun) {
  const std::string path = kData + "/no_such_ionosphere_file.dat";
  try {
    ADEPOPT(state, record, opts, bins, path);
    FAIL() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kInputConversion);
    EXPECT_EQ(stop.message,
              "qorv: cannot open the ionosphere file '" + path + "': No such file or directory");
  }

  // The default name, looked for in the working directory.
  std::string message;
  try {
    const test::InScratchDir empty("no-fohmf2");
    WindowState fresh;
    ADEPOPT(fresh, record, opts, bins);
  } catch (const util::RunStop& stop) {
    message = stop.message;
  }
  EXPECT_EQ(message,
            "qorv: cannot open the ionosphere file 'FOHMF2.DAT': No such file or directory");
}

TEST_F(Adepopt, LineThatCannotBeReadStopsTheRunNamingIt) {
  const std::string path = kData + "/fohmf2_bad.dat";
  try {
    ADEPOPT(state, record, opts, bins, path);
    FAIL() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kInputConversion);
    EXPECT_EQ(stop.message, "qorv: " + path + ":2: cannot read the ionosphere line");
  }
}

// ---- SETRGHT ----

struct Setrght : testing::Test {
  options::RunOptions opts;
  BinTable bins;
  input::SkyMapRecord record;

  void SetUp() override {
    opts.OptionTable[options::kWindowAbove] = 60.0F;  // above
    opts.OptionTable[options::kWindowBelow] = 50.0F;  // below
    bins.BinRangeLow.fill(60.0F);
    bins.BinRangeHigh.fill(600.0F);
  }
};

TEST_F(Setrght, ModeThreeCentresOnTheMiddleOfTheProgrammedRanges) {
  opts.OptionTable[options::kWindowMode] = 3.0F;
  record.Range = 100.0F;
  record.HeaderDigits.set(18, 5);
  record.HeaderDigits.set(54, 4);
  SETRGHT(record, opts, bins);
  expect_window(window_of(bins), 55.0F, 165.0F);  // centre 105 km

  // n = 1..5 ranges put the centre 0, 0, 1, 1, 2 steps up.
  const float expected_centres[] = {100.0F, 100.0F, 110.0F, 110.0F, 120.0F};
  record.HeaderDigits.set(18, 10);
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    record.HeaderDigits.set(54, static_cast<std::int16_t>(n));
    SETRGHT(record, opts, bins);
    const float centre = expected_centres[n - 1];
    expect_window(window_of(bins), centre - 50.0F, 60.0F + centre);
  }
}

TEST_F(Setrght, HigherModesCountTheRangesAndTakeTheStepFromWindowAbove) {
  record.Range = 200.0F;
  opts.OptionTable[options::kWindowAbove] = 40.2F;  // 40 km above, a step of 0.2 x 25 = 5 km
  opts.OptionTable[options::kWindowMode] = 5.0F;    // two ranges: the centre is the record's range
  SETRGHT(record, opts, bins);
  expect_window(window_of(bins), 150.0F, 40.2F + 200.0F);

  opts.OptionTable[options::kWindowMode] = 6.0F;  // three ranges: one step up
  SETRGHT(record, opts, bins);
  const Limits got = window_of(bins);
  EXPECT_NEAR(got.low, 155.0F, 1.0E-3F);
  EXPECT_NEAR(got.high, 245.2F, 1.0E-3F);

  // The fraction keeps the sign of WindowAbove.
  opts.OptionTable[options::kWindowAbove] = -40.2F;
  SETRGHT(record, opts, bins);
  EXPECT_NEAR(window_of(bins).low, 145.0F, 1.0E-3F);
}

TEST_F(Setrght, LowerModesLeaveTheWindowAlone) {
  record.Range = 200.0F;
  for (float mode : {0.0F, 1.0F, 2.0F}) {
    opts.OptionTable[options::kWindowMode] = mode;
    SETRGHT(record, opts, bins);
    expect_window(window_of(bins), 60.0F, 600.0F);
  }
}

}  // namespace
}  // namespace qorv::sources
