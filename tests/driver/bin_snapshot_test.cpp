// A bin snapshot: what a worker's records held for one bin's plot and report reaches the run's
// records, and what the bin left unchanged keeps the run's values.
#include "driver/bin_snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace qorv::driver {
namespace {

// A worker's records and the run's, both large: on the heap.
struct Records {
  solver::BinSolutions solutions;
  stats::GroupStats stats;
  solver::DopFilterCounters filter;
};

TEST(BinSnapshot, CarriesWhatTheBinWroteAndNothingElse) {
  auto worker = std::make_unique<Records>();
  auto run = std::make_unique<Records>();
  // The run's records as earlier bins left them.
  run->solutions.Vx.fill(-1.0F);
  run->solutions.LosRms.fill(-2.0F);
  for (auto& bin : run->stats.table) bin[0].fill(-3.0F);
  run->stats.Count3DByBin.fill(-4);
  for (auto& row : run->stats.Histogram) row.fill(-5);
  run->filter = {41, 42, 43};

  // The worker solves bin 4: 3 solutions in 3-D, 2 along the line of sight; it writes the class
  // counts of kinds 1 and 3 and the tested count.
  mark_unchanged(worker->stats.Histogram);
  mark_unchanged(worker->filter);
  worker->solutions.Count3D = 3;
  worker->solutions.CountLos = 2;
  worker->solutions.Vx.fill(9.0F);  // beyond the counts too: not carried
  worker->solutions.LosRms.fill(8.0F);
  worker->solutions.FitDet = {0.0F, 0.5F, 1.0F, 1.5F};
  for (auto& bin : worker->stats.table) bin[0].fill(7.0F);
  worker->stats.Count3DByBin.fill(3);
  worker->stats.CountLosByBin[3] = 2;
  worker->stats.Histogram[0].fill(1);
  worker->stats.Histogram[2].fill(2);
  worker->filter.DopTested = 5;

  BinSnapshot snapshot;
  snapshot.take(4, worker->solutions, worker->stats, worker->filter);
  // Marked again for the next snapshot.
  for (const auto& row : worker->stats.Histogram) EXPECT_EQ(row[0], kUnchanged);
  EXPECT_EQ(worker->filter.DopTested, kUnchanged);

  snapshot.restore(4, run->solutions, run->stats, run->filter);
  EXPECT_EQ(run->solutions.Count3D, 3);
  EXPECT_EQ(run->solutions.CountLos, 2);
  EXPECT_EQ(run->solutions.Vx[2], 9.0F);
  EXPECT_EQ(run->solutions.Vx[3], -1.0F);
  EXPECT_EQ(run->solutions.FitDet[2], 1.0F);
  EXPECT_EQ(run->solutions.LosRms[1], 8.0F);
  EXPECT_EQ(run->solutions.LosRms[2], -2.0F);
  EXPECT_EQ(run->stats.table[3][0][7], 7.0F);
  EXPECT_EQ(run->stats.table[2][0][7], -3.0F);  // another bin
  EXPECT_EQ(run->stats.Count3DByBin[3], 3);
  EXPECT_EQ(run->stats.Count3DByBin[4], -4);
  EXPECT_EQ(run->stats.CountLosByBin[3], 2);
  EXPECT_EQ(run->stats.Histogram[0][5], 1);
  EXPECT_EQ(run->stats.Histogram[1][5], -5);  // left unchanged
  EXPECT_EQ(run->stats.Histogram[2][0], 2);
  EXPECT_EQ(run->filter.DopTested, 5);
  EXPECT_EQ(run->filter.DopPassed, 42);
  EXPECT_EQ(run->filter.DopPercent, 43);

  // A report of the bin again, nothing written in between: the run's class counts and counters
  // stay as they are.
  run->stats.Histogram[0][5] = 6;
  run->filter.DopTested = 44;
  snapshot.take(4, worker->solutions, worker->stats, worker->filter);
  snapshot.restore(4, run->solutions, run->stats, run->filter);
  EXPECT_EQ(run->stats.Histogram[0][5], 6);
  EXPECT_EQ(run->filter.DopTested, 44);
}

}  // namespace
}  // namespace qorv::driver
