// What a day alone gives against the same day inside a longer run: the soundings from 23:40 to
// 00:20 of a generated drift (bench/gen_sky.py), and the soundings after midnight alone. Two
// things of the run reach across midnight into the first interval of the day: the Doppler
// half-width that the image correction of a record takes from the record before (none before the
// first record of a run), and the window step, which the first record of a pass does not get.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "threaded_run.h"
#include "util/text_field.h"

namespace qorv::driver {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(QORV_TEST_DATA);

// The example settings without the image correction and the range entries.
constexpr const char* kSettings =
    "*010 menu check                      <1>\n"
    "*012 menu check                      <1>\n"
    "*026 menu check                      <1>\n"
    "*101 processing mode: one pass       <2>\n"
    "*104 list mode                       <1>\n"
    "*128 list kind: DVL line             <6>\n"
    "*130 write DRIFT.DVL                 <2>\n"
    "*134 interval mode: gap > 59 s       <3>\n"
    "*138 MinSrc                          <3>\n"
    "*166 bin layout: one bin             <1>\n"
    "*185 station position 1              <33.4>\n"
    "*186 station position 2              <126.3>\n"
    "*192 coordinate code (Geo)           <7>\n";

class MidnightRun : public ThreadedRun {
 protected:
  // The DVL lines of the second day (columns 1 to 152: the velocities, not the run's span) of a
  // run on `data` with the extra settings `extra`, once five threads and the data through a FIFO
  // have left the same as one thread.
  std::vector<std::string> second_day(const std::string& data, const std::string& extra) {
    test::write_file("setup.onl", std::string(kSettings) + extra);
    RunPlan plan;
    plan.station = util::fixed_text("SYNTH", 5);
    plan.data = data;
    plan.settings_file = "setup.onl";
    plan.table.clear();
    plan.sources.clear();
    const RunResult one = run_every_way(plan);
    EXPECT_FALSE(one.stopped) << one.message;
    std::vector<std::string> lines;
    for (const std::string& line : test::text_lines(one.dvl)) {
      if (line.find(" 2024/01/02 002 ") != std::string::npos) lines.push_back(line.substr(0, 152));
    }
    return lines;
  }
};

TEST_F(MidnightRun, TheFirstIntervalOfADayAloneDiffersOnlyWithImageCorrectionOrWindow) {
  const std::string both = test::read_file(kData / "midnight.sky");
  const std::size_t midnight = both.find("  1  5.1 24002");
  ASSERT_NE(midnight, std::string::npos);
  test::write_file("both.sky", both);
  test::write_file("day.sky", both.substr(midnight));

  // Fixed bins: the ranges from 200 to 250 km.
  const std::string kFixed = "*167 window mode <1>\n*168 upper <250>\n*169 lower <200>\n";
  const struct {
    const char* what;
    std::string settings;
    bool first_differs;
  } cases[] = {
      {"neither", "*152 image correction <0>\n" + kFixed, false},
      {"image correction", "*152 image correction <1>\n" + kFixed, true},
      {"window around the sounding's ranges",
       "*152 image correction <0>\n*167 window mode <4>\n*168 above <3.2>\n*169 below <3>\n", true},
      {"both",
       "*152 image correction <1>\n*167 window mode <4>\n*168 above <3.2>\n*169 below <3>\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> inside = second_day("both.sky", c.settings);
    const std::vector<std::string> alone = second_day("day.sky", c.settings);
    ASSERT_EQ(inside.size(), 6U);
    ASSERT_EQ(alone.size(), inside.size());
    EXPECT_EQ(inside[0] != alone[0], c.first_differs) << inside[0] << "\n" << alone[0];
    // From the second interval on the day is the same, whatever the run held before.
    for (std::size_t i = 1; i < inside.size(); ++i) EXPECT_EQ(alone[i], inside[i]) << i;
  }
}

}  // namespace
}  // namespace qorv::driver
