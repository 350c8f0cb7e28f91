// The sky sectors (bin layout 4) on a generated drift: 25 distinct bins, their rings solved.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "threaded_run.h"

namespace qorv::driver {
namespace {

class SkySectorsRun : public ThreadedRun {
 protected:
  void SetUp() override {
    ThreadedRun::SetUp();
    std::filesystem::copy_file(std::filesystem::path(QORV_SOURCE_DIR) / "examples/SYNTH.SKY",
                               "synth.sky");
  }
};

TEST_F(SkySectorsRun, TheRingsOfAGeneratedDriftAreSolvedEachFromItsOwnSources) {
  RunPlan plan;
  plan.data = "synth.sky";
  plan.settings = {"*166<4>", "*104<1>", "*128<6>", "*130<2>"};
  const RunResult one = run_every_way(plan);
  ASSERT_FALSE(one.stopped) << one.message;
  EXPECT_EQ(one.console.find("Not enough FRBs"), std::string::npos);

  // Per bin: the intervals it was solved in and the Vx medians it gave.
  std::map<int, int> solved;
  std::map<int, std::set<std::string>> vx;
  std::set<std::string> times;
  const std::vector<std::string> rows = test::text_lines(one.table);
  ASSERT_GT(rows.size(), 1U);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = csv_fields(rows[i]);
    ASSERT_EQ(f.size(), 27U) << rows[i];
    times.insert(f[3]);
    const int bin = std::stoi(f[4]);
    ASSERT_GE(bin, 1);
    ASSERT_LE(bin, 25);
    if (f[20] == "0") continue;
    ++solved[bin];
    vx[bin].insert(f[5]);
  }
  // Every bin is solved in some interval, the cap in nearly all; the rings' solutions differ
  // from sector to sector (they hold different sources), interval by interval.
  EXPECT_EQ(solved.size(), 25U);
  EXPECT_GE(solved[1] * 10, static_cast<int>(times.size()) * 9);
  std::set<std::string> all_vx;
  std::size_t ring_solutions = 0;
  for (int b = 2; b <= 25; ++b) {
    all_vx.insert(vx[b].begin(), vx[b].end());
    ring_solutions += static_cast<std::size_t>(solved[b]);
  }
  EXPECT_GT(ring_solutions, times.size() * 5);
  EXPECT_GT(all_vx.size() * 10, ring_solutions * 9);
  // One DVL line a solved bin.
  std::size_t solved_rows = 0;
  for (const auto& [bin, n] : solved) solved_rows += static_cast<std::size_t>(n);
  EXPECT_EQ(test::text_lines(one.dvl).size(), solved_rows);
}

}  // namespace
}  // namespace qorv::driver
