// Intervals and bins without a velocity, end to end: no DVL line, a table row with empty velocity
// fields, listings without another interval's count, at any thread count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/files.h"
#include "threaded_run.h"

namespace qorv::driver {
namespace {

// A group header for a sounding at `minute` past 07:00 on 2010-08-19 with `lines` data lines.
std::string header(int minute, int lines) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "  1  5.1 1023107%02d00%s%3d 5   4  7350\n", minute,
                "FFFD782050000000500800460427099114207200088010", lines);
  return buf;
}

// A data line at `mhz` with three well-spread sources (`sources` 3), with two of them (2), or
// with none (0).
std::string data_line(int index, const char* mhz, float range_km, int sources) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "   %2d  40.0 %s%6.1f 18  0 30 %2d  7  7  0\n", index, mhz,
                static_cast<double>(range_km), sources);
  std::string line = buf;
  if (sources == 3) {
    line +=
        "    -5.0 10.0  0.0\n    10.0  0.0 -8.0\n      20   20   20\n       3   -4    5\n"
        "       1    1    1\n";
  } else if (sources == 2) {
    line += "    -5.0 10.0\n    10.0  0.0\n      20   20\n       3   -4\n       1    1\n";
  }
  return line;
}

// A sounding of three data lines at 4.3 MHz, each with `sources` sources, and `extra` data lines
// at 6.8 MHz with `extra_sources` sources each.
std::string sounding(int minute, int sources, int extra = 0, int extra_sources = 2) {
  std::string text = header(minute, 3 + extra);
  for (int i = 1; i <= 3; ++i) {
    text += data_line(i, " 4.3000", 220.0F + static_cast<float>(i), sources);
  }
  for (int i = 1; i <= extra; ++i) {
    text += data_line(3 + i, " 6.8000", 230.0F + static_cast<float>(i), extra_sources);
  }
  return text;
}

// The morning: soundings without sources at 07:00 and 07:08, before and after one with a
// velocity at 07:04; at 07:12 a sounding whose 6.8 MHz bin holds too few sources; one more with
// a velocity at 07:16, and none at 07:20 to end with.
std::string morning() {
  return sounding(0, 0) + sounding(4, 3) + sounding(8, 0) + sounding(12, 3, 1) + sounding(16, 3) +
         sounding(20, 0);
}

// The report settings on top of one interval a sounding, frequency bins, one pass.
const std::vector<std::string> kBase = {"*010<1>", "*012<1>", "*026<1>", "*101<2>",
                                        "*134<2>", "*138<3>", "*166<2>"};
std::vector<std::string> with(std::vector<std::string> settings) {
  settings.insert(settings.begin(), kBase.begin(), kBase.end());
  return settings;
}

class UnmeasuredRun : public ThreadedRun {
 protected:
  void SetUp() override {
    ThreadedRun::SetUp();
    test::write_file("morning.sky", morning());
  }
  RunResult run_morning(int threads, const std::vector<std::string>& settings) {
    return run(threads, with(settings), nullptr, "morning.sky", false);
  }
  // The run of `data` with the report settings `settings` alone, at one thread, once five threads
  // and the data through a FIFO have left the same.
  RunResult run_alone_every_way(const std::string& data, const std::vector<std::string>& settings) {
    RunPlan plan;
    plan.data = data;
    plan.read_settings_file = false;
    plan.settings = settings;
    return run_every_way(plan);
  }
};

TEST_F(UnmeasuredRun, OnlyIntervalsAndBinsWithAVelocityGetADvlLine) {
  const RunResult r = run_morning(1, {"*104<1>", "*128<6>", "*130<2>"});
  ASSERT_FALSE(r.stopped) << r.message;
  const std::vector<std::string> lines = test::text_lines(r.dvl);
  ASSERT_EQ(lines.size(), 3U) << r.dvl;
  EXPECT_EQ(lines[0].substr(29, 23), "2010/08/19 231 07:04:00");
  EXPECT_EQ(lines[1].substr(29, 23), "2010/08/19 231 07:12:00");
  EXPECT_EQ(lines[2].substr(29, 23), "2010/08/19 231 07:16:00");
  for (const std::string& l : lines) EXPECT_NE(l.substr(52, 10), "      0.00") << l;

  // Every interval and reported bin keeps its row; the rows without a velocity have 0 solutions
  // and no velocity, deviation or azimuth.
  const std::vector<std::string> rows = test::text_lines(r.table);
  struct Row {
    const char* time;
    const char* bin;
    bool measured;
  };
  const Row expected[] = {
      {"2010-08-19T07:00:00Z", "1", false},  {"2010-08-19T07:04:00Z", "9", true},
      {"2010-08-19T07:08:00Z", "1", false},  {"2010-08-19T07:12:00Z", "9", true},
      {"2010-08-19T07:12:00Z", "14", false}, {"2010-08-19T07:16:00Z", "9", true},
      {"2010-08-19T07:20:00Z", "1", false},
  };
  ASSERT_EQ(rows.size(), std::size(expected) + 1) << r.table;
  std::size_t line = 0;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(rows[i + 1]);
    const std::vector<std::string> f = csv_fields(rows[i + 1]);
    ASSERT_EQ(f.size(), 27U);
    EXPECT_EQ(f[3], expected[i].time);
    EXPECT_EQ(f[4], expected[i].bin);
    for (std::size_t k : {5U, 6U, 7U, 8U, 9U, 10U, 11U, 12U, 13U, 14U, 21U, 22U}) {
      EXPECT_EQ(f[k].empty(), !expected[i].measured) << "column " << k;
    }
    if (!expected[i].measured) {
      EXPECT_EQ(f[20], "0");
      continue;
    }
    EXPECT_NE(f[20], "0");
    // The row of a DVL line holds its velocity.
    char vx[16];
    std::snprintf(vx, sizeof vx, "%10.2f", std::stod(f[5]));
    EXPECT_EQ(lines[line++].substr(52, 10), vx);
  }
}

TEST_F(UnmeasuredRun, ListingsCountOnlyTheirIntervalsVelocities) {
  // List kind 2: the count of 3-D velocities closes each line (I6). An interval without sources
  // is listed as bin 1, whose statistics are those of its last interval with sources.
  struct Case {
    const char* layout;
    std::vector<bool> counted;  // the lines with a count other than 0
  };
  const Case cases[] = {
      {"*166<1>", {false, true, false, true, true, false}},
      // The 6.8 MHz bin of 07:12 has too few sources.
      {"*166<2>", {false, true, false, true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const RunResult r = run_morning(1, {"*104<1>", "*128<2>", "*130<1>", c.layout});
    std::vector<bool> counted;
    for (const std::string& l : test::text_lines(r.prn)) {
      if (l.size() == 116 && l.substr(1, 4) == "2010") counted.push_back(l.substr(110) != "     0");
    }
    EXPECT_EQ(counted, c.counted) << r.prn;
  }
}

TEST_F(UnmeasuredRun, EveryListKindAndTheBusiestBinGraphAtOneAndFiveThreadsAndThroughAFifo) {
  std::vector<std::vector<std::string>> cases;
  for (const char* kind : {"*128<1>", "*128<2>", "*128<3>", "*128<4>", "*128<5>", "*128<6>"}) {
    for (const char* file : {"*130<1>", "*130<2>"}) cases.push_back({"*104<1>", kind, file});
  }
  // Graph mode, only the busiest bin drawn; with and without the lines of intervals without
  // sources.
  cases.push_back({"*104<2>", "*106<1>", "*110<1>", "*114<1>", "*126<0>"});
  cases.push_back({"*104<2>", "*106<3>", "*110<6>", "*114<1>", "*126<1>"});
  for (const std::vector<std::string>& settings : cases) {
    SCOPED_TRACE(settings[1] + settings[2]);
    const RunResult one = run_alone_every_way("morning.sky", with(settings));
    ASSERT_FALSE(one.stopped) << one.message;
    ASSERT_FALSE(one.dvl.empty() && one.prn.empty());
    // The table is that of list kind 6 whatever the report.
    EXPECT_EQ(test::text_lines(one.table).size(), 8U);
  }
}

TEST_F(UnmeasuredRun, BothBinsOfATwoFrequencySoundingAreSolved) {
  // Soundings at 4.3 and 6.8 MHz: each frequency bin chooses from every source of its interval.
  // The 4.3 MHz bin, solved first, gives the lines it always gave; the 6.8 MHz bin, which found
  // no source left after it, gives lines of its own. With the Doppler filter too.
  test::write_file("two.sky", sounding(0, 3, 3, 3) + sounding(4, 3, 3, 3) + sounding(8, 0));
  for (const char* filter : {"*161<0>", "*161<1>"}) {
    SCOPED_TRACE(filter);
    const std::vector<std::string> settings =
        with({"*104<1>", "*128<6>", "*130<2>", filter, "*162<20>"});
    const RunResult one = run_alone_every_way("two.sky", settings);
    ASSERT_FALSE(one.stopped) << one.message;
    const std::string golden =
        std::string("two_frequencies_") + (filter[5] == '0' ? "" : "filter_") + "dvl.golden";
    const std::string expected =
        test::read_file_or_empty(std::string(QORV_TEST_DATA) + "/" + golden);
    if (one.dvl != expected) {
      test::write_file(::testing::TempDir() + "/" + golden, one.dvl);
      ADD_FAILURE() << "differs from " << golden << "; actual bytes in " << ::testing::TempDir()
                    << "/" << golden;
    }
    const std::vector<std::string> lines = test::text_lines(one.dvl);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_NE(lines[0].substr(52, 100), lines[1].substr(52, 100));  // bins 9 and 14 differ
  }
}

}  // namespace
}  // namespace qorv::driver
