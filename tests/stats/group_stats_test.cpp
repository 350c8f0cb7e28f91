// Moments, median and quartiles, the heap sort, class distributions and the group statistics
// of a bin.
#include "stats/group_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::stats {
namespace {

// Statistic numbers and quantity numbers of the table.
enum Stat : int { kMean = 1, kSd, kMedian, kUpper, kLower, kMprob, kLast };
// The order differs from that of Kind: Vz is quantity 1 but kind 3, so the two numberings must not
// be interchanged. The two rms quantities have no kind and therefore no histogram row.
enum Quantity : int { kQVz = 1, kQVh, kQVa, kQVx, kQVy, kQRms, kQLos, kQLosRms };
// Graph kinds (Histogram rows).
enum Kind : int { kKVx = 1, kKVy, kKVz, kKVh, kKVa, kKVlos };

// The content is a by-value parameter, so whatever SCALEDGR writes back to it ends here.
GraphScales make_scales(std::int16_t kind, std::int16_t content) {
  options::RunOptions opts;  // default scale: 1000 m/s, 100 m/s vertical
  GraphScales s;
  SCALEDGR(s, kind, content, opts);
  return s;
}

// Kind and class both count from 1, and util::slot turns them into array indexes: class 11 is read
// from index 10. Tests that write into a row directly use the zero-based index.
std::int16_t count(const HistogramTable& h, int kind, int cls) {
  return h[util::slot(kind)][util::slot(cls)];
}

TEST(GroupMoments, MeanDeviationMedianAndQuartiles) {
  struct Case {
    const char* name;
    std::vector<float> x;
    float mean, sdev, median, upper, lower;
  };
  // The deviation divides by n - 1: 1..4 has a squared sum of 5, giving sqrt(5 / 3). Quartiles
  // interpolate at position 0.25 or 0.75 times n - 1 of the sorted values. For 1..4 the upper one
  // lies at 2.25, a quarter of the way from 3 to 4, hence 3.25; for 10..50 it lands exactly on 40.
  const Case cases[] = {
      {"1..4", {1, 2, 3, 4}, 2.5F, std::sqrt(5.0F / 3.0F), 2.5F, 3.25F, 1.75F},
      {"1..4 shuffled", {4, 1, 3, 2}, 2.5F, std::sqrt(5.0F / 3.0F), 2.5F, 3.25F, 1.75F},
      {"10..50", {50, 10, 40, 20, 30}, 30.0F, std::sqrt(250.0F), 30.0F, 40.0F, 20.0F},
      {"single", {7.5F}, 7.5F, 0.0F, 7.5F, 7.5F, 7.5F},
      {"two", {3, 1}, 2.0F, std::sqrt(2.0F), 2.0F, 2.5F, 1.5F},
      {"1..6", {6, 5, 4, 3, 2, 1}, 3.5F, std::sqrt(3.5F), 3.5F, 4.75F, 2.25F},
      {"equal values", {5, 5, 5}, 5.0F, 0.0F, 5.0F, 5.0F, 5.0F},
      // Azimuths are plain numbers: no wrap-around at north.
      {"azimuths 350 and 10", {350, 10}, 180.0F, std::sqrt(57800.0F), 180.0F, 265.0F, 95.0F},
      {"empty", {}, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x = c.x;
    // Starting from -1 makes the empty case meaningful: its zeros must be written by the calls and
    // cannot be left over.
    float mean = -1, sdev = -1, median = -1, upper = -1, lower = -1;
    MOMENT(x, mean, sdev);
    EXPECT_FLOAT_EQ(mean, c.mean);
    EXPECT_FLOAT_EQ(sdev, c.sdev);
    MEDIAN4(x, median, upper, lower);
    EXPECT_FLOAT_EQ(median, c.median);
    EXPECT_FLOAT_EQ(upper, c.upper);
    EXPECT_FLOAT_EQ(lower, c.lower);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end())) << "MEDIAN4 sorts in place";
  }
}

// The two samples lie on either side of the variance below which MOMENT reports a deviation of
// exactly 0. Starting sdev at -1 shows that the zero is stored.
TEST(GroupMoments, TinyVarianceGivesNoDeviation) {
  const std::vector<float> x = {1.0F, 1.0001F};  // variance 5E-9
  float mean = 0, sdev = -1;
  MOMENT(x, mean, sdev);
  EXPECT_EQ(sdev, 0.0F);
  const std::vector<float> y = {1.0F, 1.001F};  // variance 5E-7
  MOMENT(y, mean, sdev);
  EXPECT_GT(sdev, 0.0F);
}

TEST(GroupSort, SortsAscendingLikeTheLibrary) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> value(-20, 20);  // many duplicates
  // The sizes include 0 and 1, where there is nothing to exchange, and both odd and even heaps.
  // The draws hold no negative zero and no NaN, so comparing with std::sort by value is exact.
  for (std::size_t n = 0; n <= 70; ++n) {
    SCOPED_TRACE(n);
    std::vector<float> x(n);
    for (float& v : x) v = static_cast<float>(value(gen)) * 0.5F;
    std::vector<float> expected = x;
    std::sort(expected.begin(), expected.end());
    SORT(x);
    EXPECT_EQ(x, expected);
  }
  std::vector<float> descending(2000);
  for (std::size_t i = 0; i < descending.size(); ++i) descending[i] = -static_cast<float>(i);
  SORT(descending);
  EXPECT_TRUE(std::is_sorted(descending.begin(), descending.end()));
}

// The heap sort as the system has always sorted, 1-based: the reference for the exact bits SORT
// leaves, which for zeros of both signs or a NaN depend on the order of its exchanges.
void reference_heap_sort(std::vector<float>& x) {
  const std::size_t n = x.size();
  // The loop below needs at least two values. With one, ir would drop to 0 and miss the exit test
  // for 1; with none, at(0) would reach before the vector.
  if (n < 2) return;
  // Counting from 1 puts the children of place i at 2i and 2i + 1, which the sift-down below
  // relies on.
  auto at = [&x](std::size_t i) -> float& { return x[i - 1]; };
  std::size_t l = n / 2 + 1;
  std::size_t ir = n;
  for (;;) {
    float q;
    // While l is above 1, the loop builds the heap from the last parent down to the root. After
    // that it moves the root, the largest value left, behind the shrinking heap and sifts the
    // displaced value in again. For {3, 1, 2}, building leaves 3 on top; then 3 goes to place 3, 2
    // to place 2, and 1 is stored last.
    if (l > 1) {
      q = at(--l);
    } else {
      q = at(ir);
      at(ir) = at(1);
      if (--ir == 1) {
        at(1) = q;
        return;
      }
    }
    std::size_t i = l;
    std::size_t j = 2 * l;
    while (j <= ir) {
      // Equal children keep the left one, and so does a comparison with a NaN, which is false.
      // These choices decide where signed zeros and NaNs end up, so turning the comparison into <=
      // would change the bits the test expects.
      if (j < ir && at(j) < at(j + 1)) ++j;
      if (q < at(j)) {
        at(i) = at(j);
        i = j;
        j = 2 * j;
      } else {
        // Setting j past the end of the heap leaves the loop with i at the place found for q.
        // Values on the way were shifted up and not swapped, so q is stored once, after the loop.
        j = ir + 1;
      }
    }
    at(i) = q;
  }
}

// Comparing floats by value would take +0 and -0 as equal and a NaN as different from itself. The
// bit patterns tell the zeros apart and let identical NaNs match.
std::vector<std::uint32_t> bits_of(const std::vector<float>& x) {
  std::vector<std::uint32_t> b;
  for (float v : x) b.push_back(std::bit_cast<std::uint32_t>(v));
  return b;
}

TEST(GroupSort, LeavesTheHeapSortsBitsWithSignedZerosAndNaNs) {
  std::mt19937 gen(777);
  std::uniform_int_distribution<int> pick(0, 9);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> kinds;  // the values drawn from, duplicates and all
  } cases[] = {
      {"plain values", {-2.5F, -1.0F, 0.5F, 3.0F, 7.25F, 100.0F}},
      {"+0 only", {0.0F, 1.0F, -1.0F, 2.0F}},
      {"-0 only", {-0.0F, 1.0F, -1.0F, 2.0F}},
      {"zeros of both signs", {0.0F, -0.0F, 1.0F, -1.0F, 0.0F, -0.0F}},
      {"a NaN among them", {nan, 1.0F, -3.0F, 2.0F, 0.0F}},
      {"NaNs and zeros of both signs", {nan, 0.0F, -0.0F, 5.0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<std::size_t> kind(0, c.kinds.size() - 1);
    for (std::size_t n : {2U, 3U, 17U, 178U, 2048U, 2049U}) {
      SCOPED_TRACE(n);
      for (int round = 0; round < 3; ++round) {
        std::vector<float> x(n);
        // The factor is 1 or 2, which adds some distinct values while a zero keeps its sign and a
        // NaN stays a NaN.
        for (float& v : x) v = c.kinds[kind(gen)] * static_cast<float>(1 + pick(gen) % 2);
        std::vector<float> expected = x;
        reference_heap_sort(expected);
        SORT(x);
        ASSERT_EQ(bits_of(x), bits_of(expected));
      }
    }
  }
}

TEST(GroupSort, NotANumberStaysInsideTheVector) {
  std::vector<float> x = {3, std::numeric_limits<float>::quiet_NaN(), 1, 2, 0};
  SORT(x);  // the order around a NaN is unspecified; nothing leaves the vector
  EXPECT_EQ(std::count_if(x.begin(), x.end(), [](float v) { return std::isnan(v); }), 1);
}

TEST(GroupPdf, ValuesBelowOrAboveTheScaleFallInTheEndClasses) {
  const GraphScales s = make_scales(0, 0);  // Vz: -100..100, 180 classes
  const float step = s.GraphStep[kKVz - 1];
  HistogramTable h{};
  float mprob = -7.0F;
  // The class is the distance from the axis minimum over the step. Even -100 itself gives 0, which
  // is held to class 1 like the values far below the scale.
  const std::vector<float> below = {-500.0F, -101.0F, -100.0F, -1.0E9F};
  PDF(below, kKVz, s, h, mprob);
  EXPECT_EQ(count(h, kKVz, 1), 4);
  EXPECT_FLOAT_EQ(mprob, step + -100.0F);

  // 100 lies exactly on class 180, since 200 / (200 / 180) = 180; 250 would be class 315 and is
  // held to 180. The most probable value is class times step plus minimum, so here it is the upper
  // axis limit.
  const std::vector<float> above = {100.0F, 250.0F, 1.0E9F};
  PDF(above, kKVz, s, h, mprob);
  EXPECT_EQ(count(h, kKVz, 1), 0) << "the row is cleared before counting";
  EXPECT_EQ(count(h, kKVz, 180), 3);
  EXPECT_FLOAT_EQ(mprob, 180.0F * step + -100.0F);
}

TEST(GroupPdf, ClassesRoundToTheNearestStep) {
  const GraphScales s = make_scales(0, 0);  // Va: 0..360 in classes of 2 degrees
  HistogramTable h{};
  float mprob = 0.0F;
  // 4.99 -> 2.495 -> class 2; 5 -> 2.5 -> class 3; 6 -> class 3; 7.2 -> 3.6 -> class 4.
  const std::vector<float> x = {4.99F, 5.0F, 6.0F, 7.2F};
  PDF(x, kKVa, s, h, mprob);
  EXPECT_EQ(count(h, kKVa, 2), 1);
  EXPECT_EQ(count(h, kKVa, 3), 2);
  EXPECT_EQ(count(h, kKVa, 4), 1);
  // Class 3 holds two values and wins: 3 * 2 degrees + 0 = 6.
  EXPECT_FLOAT_EQ(mprob, 6.0F);
}

TEST(GroupPdf, TheHighestOfEqualClassesWins) {
  const GraphScales s = make_scales(1, 1);  // Vh: 40 classes of 25 m/s from 0
  HistogramTable h{};
  float mprob = 0.0F;
  // 100 and 101 fall in class 4 (101 / 25 = 4.04), 499 and 500 in class 20 (499 / 25 = 19.96), and
  // 300 alone in class 12. Classes 4 and 20 tie at two, and the higher one gives 20 * 25 = 500.
  const std::vector<float> x = {100.0F, 500.0F, 101.0F, 499.0F, 300.0F};
  PDF(x, kKVh, s, h, mprob);
  EXPECT_EQ(count(h, kKVh, 4), 2);
  EXPECT_EQ(count(h, kKVh, 20), 2);
  EXPECT_FLOAT_EQ(mprob, 500.0F);
}

TEST(GroupPdf, AKindWithoutClassesIsSkipped) {
  const GraphScales s = make_scales(1, 1);  // Vx is not shown by content 1
  HistogramTable h{};
  h[kKVx - 1][0] = 9;
  const std::vector<float> x = {1.0F, 2.0F};
  // Vx is a valid kind with no classes in this content; 0, 7 and -1 lie outside the kinds 1 to 6.
  // In all four cases mprob keeps its old value, so a caller has to set it before the call.
  for (int kind : {int{kKVx}, 0, 7, -1}) {
    SCOPED_TRACE(kind);
    float mprob = 42.0F;
    PDF(x, kind, s, h, mprob);
    EXPECT_EQ(mprob, 42.0F);
  }
  EXPECT_EQ(count(h, kKVx, 1), 9);
}

TEST(GroupPdf, OnlyTheKindCountedIsRewritten) {
  const GraphScales s = make_scales(0, 0);
  HistogramTable h{};
  h[kKVx - 1][10] = 5;
  float mprob = 0.0F;
  const std::vector<float> x = {0.0F};
  PDF(x, kKVy, s, h, mprob);
  EXPECT_EQ(count(h, kKVx, 11), 5);
  // Zero lies 1000 above the minimum of -1000, and 1000 / (2000 / 180) = 90.
  EXPECT_EQ(count(h, kKVy, 90), 1);
}

// A bin's solutions and the tables they go into.
class GroupVelTest : public testing::Test {
 protected:
  struct Solution {
    float vx, vy, vz, rms;
  };
  // The count serves as the write index and ends as the number of solutions. Entries beyond it
  // keep what an earlier call stored, so a shorter list does not clear the longer one before it.
  void set_3d(std::initializer_list<Solution> list) {
    sol->Count3D = 0;
    for (const Solution& s : list) {
      const auto i = static_cast<std::size_t>(sol->Count3D++);
      sol->Vx[i] = s.vx;
      sol->Vy[i] = s.vy;
      sol->Vz[i] = s.vz;
      sol->FitRms[i] = s.rms;
    }
  }
  void set_los(std::initializer_list<std::pair<float, float>> list) {
    sol->CountLos = 0;
    for (const auto& [v, rms] : list) {
      const auto i = static_cast<std::size_t>(sol->CountLos++);
      sol->LosVel[i] = v;
      sol->LosRms[i] = rms;
    }
  }
  // Every statistic of a bin set to a value that no result takes.
  void soil(int bin) {
    // With -999 in all cells of the bin, a later 0 shows that GROUPVEL cleared the cell, and a
    // remaining -999 shows that it left the bin alone.
    for (auto& row : stats->table[util::slot(bin)]) row.fill(-999.0F);
  }
  float at(int bin, Stat s, Quantity q) const { return stats->stat(bin, s, q); }

  // GoogleTest builds a new fixture object for each test, so solutions and statistics do not carry
  // over from one test to the next. Within a test they stay, which the tests of repeated calls
  // use.
  std::unique_ptr<solver::BinSolutions> sol = std::make_unique<solver::BinSolutions>();
  std::unique_ptr<GroupStats> stats = std::make_unique<GroupStats>();
};

TEST_F(GroupVelTest, StatisticsOfEveryQuantity) {
  // Horizontal velocities towards north, east, south and west.
  set_3d({{10, 0, 1, 0.5F}, {0, 20, 2, 1.5F}, {-30, 0, 3, 2.5F}, {0, -40, 4, 3.5F}});
  set_los({{-10, 1}, {0, 1}, {10, 1}});
  const GraphScales scales = make_scales(1, 1);  // Vz 21 x 10, Vh 40 x 25, Va 60 x 6
  soil(3);
  GROUPVEL(3, *sol, scales, *stats);

  EXPECT_EQ(stats->Count3DByBin[2], 4);
  EXPECT_EQ(stats->CountLosByBin[2], 3);
  struct Row {
    Quantity q;
    float mean, sd, median, upper, lower, mprob, last;
  };
  // The last column is the value of the last solution as given, not the largest after sorting: Vy
  // ends with -40. The azimuths 0, 90, 180 and 270 fall into four classes with one value each, so
  // the highest class wins and gives 45 * 6 = 270.
  const Row rows[] = {
      {kQVz, 2.5F, std::sqrt(5.0F / 3.0F), 2.5F, 3.25F, 1.75F, 0.0F, 4.0F},
      {kQVh, 25.0F, std::sqrt(500.0F / 3.0F), 25.0F, 32.5F, 17.5F, 25.0F, 40.0F},
      {kQVa, 135.0F, std::sqrt(13500.0F), 135.0F, 202.5F, 67.5F, 270.0F, 270.0F},
      // Vx, Vy and the line of sight are not shown by content 1: no most probable value.
      {kQVx, -5.0F, std::sqrt(300.0F), 0.0F, 2.5F, -7.5F, 0.0F, 0.0F},
      {kQVy, -5.0F, std::sqrt(1900.0F / 3.0F), 0.0F, 5.0F, -10.0F, 0.0F, -40.0F},
      {kQRms, 2.0F, std::sqrt(5.0F / 3.0F), 2.0F, 2.75F, 1.25F, 0.0F, 3.5F},
      {kQLos, 0.0F, 10.0F, 0.0F, 5.0F, -5.0F, 0.0F, 10.0F},
      {kQLosRms, 1.0F, 0.0F, 1.0F, 1.0F, 1.0F, 0.0F, 1.0F},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.q);
    EXPECT_FLOAT_EQ(at(3, kMean, r.q), r.mean);
    EXPECT_FLOAT_EQ(at(3, kSd, r.q), r.sd);
    EXPECT_FLOAT_EQ(at(3, kMedian, r.q), r.median);
    EXPECT_FLOAT_EQ(at(3, kUpper, r.q), r.upper);
    EXPECT_FLOAT_EQ(at(3, kLower, r.q), r.lower);
    EXPECT_FLOAT_EQ(at(3, kMprob, r.q), r.mprob);
    EXPECT_FLOAT_EQ(at(3, kLast, r.q), r.last);
  }
  // Vz 1..4 all round to class 10 (0 m/s); Vh 10, 20, 30 to class 1 and 40 to class 2.
  EXPECT_EQ(count(stats->Histogram, kKVz, 10), 4);
  EXPECT_EQ(count(stats->Histogram, kKVh, 1), 3);
  EXPECT_EQ(count(stats->Histogram, kKVh, 2), 1);
  EXPECT_EQ(count(stats->Histogram, kKVa, 45), 1);
}

TEST_F(GroupVelTest, EachKindIsCountedOnItsOwnScale) {
  // North 300, east -200, up 50, line of sight -10, 0, 10 on the list scales.
  set_3d({{300, -200, 50, 1}});
  set_los({{-10, 1}, {0, 1}, {10, 1}});
  const GraphScales scales = make_scales(0, 0);
  GROUPVEL(1, *sol, scales, *stats);
  const auto step = [&scales](int kind) { return scales.GraphStep[util::slot(kind)]; };
  // Vx 300: 1300 / (2000/180) = 117; Vy -200: 72; Vz 50: 135; line of sight 10: 99.
  EXPECT_EQ(count(stats->Histogram, kKVx, 117), 1);
  EXPECT_EQ(count(stats->Histogram, kKVy, 72), 1);
  EXPECT_EQ(count(stats->Histogram, kKVz, 135), 1);
  EXPECT_EQ(count(stats->Histogram, kKVlos, 99), 1);
  EXPECT_FLOAT_EQ(at(1, kMprob, kQVx), 117.0F * step(kKVx) + -1000.0F);
  EXPECT_FLOAT_EQ(at(1, kMprob, kQVy), 72.0F * step(kKVy) + -1000.0F);
  EXPECT_FLOAT_EQ(at(1, kMprob, kQVz), 135.0F * step(kKVz) + -100.0F);
  // The line-of-sight values -10, 0 and 10 fall in classes 81, 90 and 99 with one count each; the
  // tie goes to 99, which lies at 10 m/s.
  EXPECT_FLOAT_EQ(at(1, kMprob, kQLos), 99.0F * step(kKVlos) + -100.0F);
  EXPECT_EQ(at(1, kMprob, kQRms), 0.0F);
  EXPECT_EQ(at(1, kMprob, kQLosRms), 0.0F);
  // A single solution: every statistic but the deviation is its value.
  const float vh = std::sqrt(300.0F * 300.0F + -200.0F * -200.0F);
  // The most probable value is left out as well, because it is a class position. Vh is about
  // 360.56, which rounds to class 65 of 1000 / 180 and would read about 361.11.
  for (Stat s : {kMean, kMedian, kUpper, kLower, kLast}) {
    SCOPED_TRACE(s);
    EXPECT_FLOAT_EQ(at(1, s, kQVh), vh);
    EXPECT_FLOAT_EQ(at(1, s, kQVx), 300.0F);
  }
  EXPECT_EQ(at(1, kSd, kQVh), 0.0F);
}

// The named numbers of the header are the table's numbering.
static_assert(stats::kMean == kMean && stats::kDeviation == kSd && stats::kMedian == kMedian &&
              stats::kUpperQuartile == kUpper && stats::kLowerQuartile == kLower &&
              stats::kMostProbable == kMprob && stats::kLastValue == kLast);
// These numbers index the statistics table, so a reordering in the header stops the build here
// before a test can read the wrong quantity.
static_assert(stats::kVz == kQVz && stats::kVh == kQVh && stats::kVa == kQVa &&
              stats::kVx == kQVx && stats::kVy == kQVy && stats::kRms3D == kQRms &&
              stats::kVlos == kQLos && stats::kRmsLos == kQLosRms);

TEST_F(GroupVelTest, TheNamedNumbersReadWhatEachQuantityHolds) {
  set_3d({{300, -400, 50, 1.5F}});
  set_los({{-20, 2.5F}});
  GROUPVEL(2, *sol, make_scales(0, 0), *stats);
  // The arguments are the east component, then the north one, in the order the solutions are read
  // elsewhere. For -400 and 300 the azimuth is about 306.87 degrees, and 300 and 400 make Vh
  // exactly 500.
  const float va = util::ATAND2(-400.0F, 300.0F);
  struct Cell {
    int statistic, quantity;
    float value;
  };
  // The name before the double colon is looked up among namespaces and types, so stats::kMean
  // means the header's number although the fixture has a member called stats.
  const Cell cells[] = {
      {stats::kMean, stats::kVz, 50.0F},
      {stats::kMedian, stats::kVh, 500.0F},
      {stats::kUpperQuartile, stats::kVa, va},
      {stats::kLowerQuartile, stats::kVx, 300.0F},
      {stats::kLastValue, stats::kVy, -400.0F},
      {stats::kMean, stats::kRms3D, 1.5F},
      {stats::kMedian, stats::kVlos, -20.0F},
      {stats::kLastValue, stats::kRmsLos, 2.5F},
      {stats::kDeviation, stats::kVh, 0.0F},
      {stats::kMostProbable, stats::kRms3D, 0.0F},
      // List scale of Vz: 50 m/s is class 135 of 200 / 180 m/s above -100.
      {stats::kMostProbable, stats::kVz, 135.0F * (200.0F / 180.0F) + -100.0F},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(::testing::Message() << "statistic " << c.statistic << " quantity " << c.quantity);
    EXPECT_FLOAT_EQ(stats->stat(2, c.statistic, c.quantity), c.value);
  }
  // The filter's mean drift: the means of Vh, Va and Vz.
  const solver::DriftMeans m = mean_drift(*stats, 2);
  EXPECT_EQ(m.vh, 500.0F);
  EXPECT_EQ(m.az, va);
  EXPECT_EQ(m.vz, 50.0F);
}

TEST_F(GroupVelTest, AzimuthsAcrossNorthAverageToSouth) {
  const float a350 = 350.0F / util::kDegreesPerRadian;
  const float a10 = 10.0F / util::kDegreesPerRadian;
  set_3d({{100.0F * std::cos(a350), 100.0F * std::sin(a350), 0, 0},
          {100.0F * std::cos(a10), 100.0F * std::sin(a10), 0, 0}});
  GROUPVEL(1, *sol, make_scales(0, 0), *stats);
  // The arithmetic mean of 350 and 10 is 180, the direction opposite to both velocities. The
  // tolerance covers the rounding on the way from angle to components and back.
  EXPECT_NEAR(at(1, kMean, kQVa), 180.0F, 1e-3F);
  EXPECT_NEAR(at(1, kMedian, kQVa), 180.0F, 1e-3F);
}

TEST_F(GroupVelTest, WithoutSolutionsOnlyTheCountsAreStored) {
  stats->Histogram[kKVz - 1][5] = 7;
  soil(2);
  soil(4);
  sol->Count3D = 0;
  // The five line-of-sight solutions are counted but not evaluated: without a 3-D solution all
  // statistics of the bin are zero, including those of the line of sight.
  sol->CountLos = 5;
  GROUPVEL(4, *sol, make_scales(0, 0), *stats);
  EXPECT_EQ(stats->Count3DByBin[3], 0);
  EXPECT_EQ(stats->CountLosByBin[3], 5);
  for (int s = 1; s <= kStatistics; ++s)
    for (int q = 1; q <= kStatQuantities; ++q) EXPECT_EQ(stats->stat(4, s, q), 0.0F);
  EXPECT_EQ(count(stats->Histogram, kKVz, 6), 7) << "the last distribution is kept";
  EXPECT_EQ(at(2, kMean, kQVz), -999.0F) << "other bins keep their statistics";
}

TEST_F(GroupVelTest, WithoutLineOfSightSolutionsItsQuantitiesStayZero) {
  set_3d({{1, 1, 1, 1}, {2, 2, 2, 2}});
  sol->CountLos = 0;
  // A value is left in the first place while the count is 0. If it showed up in the statistics,
  // GROUPVEL would be reading past the count.
  sol->LosVel[0] = 55.0F;
  soil(1);
  GROUPVEL(1, *sol, make_scales(0, 0), *stats);
  EXPECT_FLOAT_EQ(at(1, kMean, kQVz), 1.5F);
  for (int s = 1; s <= kStatistics; ++s) {
    EXPECT_EQ(stats->stat(1, s, kQLos), 0.0F);
    EXPECT_EQ(stats->stat(1, s, kQLosRms), 0.0F);
  }
}

TEST_F(GroupVelTest, ASecondSolutionOfTheBinReplacesTheFirst) {
  const GraphScales scales = make_scales(0, 0);
  set_3d({{1, 1, 1, 1}, {2, 2, 2, 2}});
  set_los({{3, 1}});
  GROUPVEL(5, *sol, scales, *stats);
  set_3d({{4, 0, 8, 0}});
  // The first call stored line-of-sight statistics for this bin. The second has none to put in
  // their place, so the old mean of 3 must be cleared and not merely left unwritten.
  sol->CountLos = 0;
  GROUPVEL(5, *sol, scales, *stats);
  EXPECT_EQ(stats->Count3DByBin[4], 1);
  EXPECT_EQ(stats->CountLosByBin[4], 0);
  EXPECT_FLOAT_EQ(at(5, kMean, kQVz), 8.0F);
  EXPECT_EQ(at(5, kMean, kQLos), 0.0F);
}

TEST_F(GroupVelTest, BinsAndCountsOutsideTheTablesAreHeld) {
  const GraphScales scales = make_scales(0, 0);
  set_3d({{1, 1, 1, 1}});
  // Bins count from 1, so 0, 26 and -1 have no place in the tables, and the call must leave the
  // counts of the real bins at zero.
  for (std::int16_t bin : {std::int16_t{0}, std::int16_t{26}, std::int16_t{-1}}) {
    GROUPVEL(bin, *sol, scales, *stats);
  }
  for (std::int32_t c : stats->Count3DByBin) EXPECT_EQ(c, 0);

  // Counts beyond the 2000 solutions kept are read as 2000; negative ones as none.
  sol->Count3D = 32767;
  sol->CountLos = 32767;
  GROUPVEL(1, *sol, scales, *stats);
  EXPECT_EQ(stats->Count3DByBin[0], 32767);
  sol->Count3D = -4;
  GROUPVEL(2, *sol, scales, *stats);
  EXPECT_EQ(stats->Count3DByBin[1], -4);
  EXPECT_EQ(at(2, kMean, kQVz), 0.0F);
}

// Groups of solutions drawn from a few values each, duplicates and all: the order statistics of
// GROUPVEL against MEDIAN4's full sort, and its drift scope against the whole.
class GroupVelRandomTest : public GroupVelTest {
 protected:
  struct Draw {
    const char* name;
    std::vector<float> kinds;  // empty: spread values
  };
  static std::vector<Draw> draws() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {
        {"spread values", {}},
        {"few values", {-3.0F, 1.5F, 2.0F, 40.0F}},
        {"all equal", {7.0F}},
        {"+0 among them", {0.0F, -1.0F, 2.0F}},
        {"zeros of both signs", {0.0F, -0.0F, 1.0F, -2.0F}},
        {"a NaN among them", {nan, 1.0F, -3.0F, 2.0F}},
        {"infinities", {inf, -inf, 1.0F, 0.0F}},
    };
  }
  // Fills n 3-D and n line-of-sight solutions; `order` 1 ascending, -1 descending, 0 as drawn.
  void fill(const Draw& d, std::size_t n, int order, std::mt19937& gen) {
    std::normal_distribution<float> spread(20.0F, 80.0F);
    // An empty list would make size() - 1 wrap around to a huge index, so the upper bound is set
    // to 0 there; the spread distribution is used in that case.
    std::uniform_int_distribution<std::size_t> kind(0, d.kinds.empty() ? 0 : d.kinds.size() - 1);
    auto draw = [&] { return d.kinds.empty() ? spread(gen) : d.kinds[kind(gen)]; };
    // The six columns are drawn and ordered independently. Vh and Va are computed from Vx and Vy,
    // so they need not be in order even when both of those are.
    std::array<std::vector<float>, 6> columns;
    for (auto& c : columns) {
      c.resize(n);
      for (float& v : c) v = draw();
      if (order > 0) std::sort(c.begin(), c.end());
      if (order < 0) std::sort(c.rbegin(), c.rend());
    }
    sol->Count3D = static_cast<std::int16_t>(n);
    sol->CountLos = static_cast<std::int16_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
      sol->Vx[i] = columns[0][i];
      sol->Vy[i] = columns[1][i];
      sol->Vz[i] = columns[2][i];
      sol->FitRms[i] = columns[3][i];
      sol->LosVel[i] = columns[4][i];
      sol->LosRms[i] = columns[5][i];
    }
  }
  // The values of quantity q of the solutions, in solution order.
  std::vector<float> values(int q) const {
    // This repeats how the quantities are derived from the solutions, with speed and azimuth
    // computed from Vx and Vy. The results are compared bit for bit, so a change to the formula in
    // GROUPVEL has to be made here as well.
    const solver::BinSolutions& v = *sol;
    std::vector<float> x;
    const int n = q >= kQLos ? v.CountLos : v.Count3D;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      switch (q) {
        case kQVz:
          x.push_back(v.Vz[i]);
          break;
        case kQVh:
          x.push_back(std::sqrt(v.Vx[i] * v.Vx[i] + v.Vy[i] * v.Vy[i]));
          break;
        case kQVa:
          x.push_back(util::ATAND2(v.Vy[i], v.Vx[i]));
          break;
        case kQVx:
          x.push_back(v.Vx[i]);
          break;
        case kQVy:
          x.push_back(v.Vy[i]);
          break;
        case kQRms:
          x.push_back(v.FitRms[i]);
          break;
        case kQLos:
          x.push_back(v.LosVel[i]);
          break;
        default:
          x.push_back(v.LosRms[i]);
          break;
      }
    }
    return x;
  }
  // The small sizes cover quartile positions that fall on a value and between two: 0.25 * (n - 1)
  // is 1 for n = 5 but 0.75 for n = 4. The largest size, 2000, is the most solutions a bin keeps.
  static constexpr std::size_t kSizes[] = {1, 2, 3, 4, 5, 16, 17, 18, 33, 178, 401, 2000};
};

TEST_F(GroupVelRandomTest, MediansAndQuartilesAreThoseOfTheSortedGroup) {
  std::mt19937 gen(2026);
  const GraphScales scales = make_scales(0, 0);
  for (const Draw& d : draws()) {
    SCOPED_TRACE(d.name);
    for (std::size_t n : kSizes) {
      for (int order : {0, 1, -1}) {
        SCOPED_TRACE(::testing::Message() << n << " solutions, order " << order);
        fill(d, n, order, gen);
        GROUPVEL(1, *sol, scales, *stats);
        for (int q = 1; q <= kStatQuantities; ++q) {
          SCOPED_TRACE(q);
          std::vector<float> x = values(q);
          float median = 0;
          float upper = 0;
          float lower = 0;
          // MEDIAN4 sorts the copy made by values, so the solutions stay in their order for the
          // next quantity. Medians and quartiles must agree in their bits, which also covers the
          // sign of a zero and a NaN.
          MEDIAN4(x, median, upper, lower);
          ASSERT_EQ(std::bit_cast<std::uint32_t>(at(1, kMedian, Quantity(q))),
                    std::bit_cast<std::uint32_t>(median));
          ASSERT_EQ(std::bit_cast<std::uint32_t>(at(1, kUpper, Quantity(q))),
                    std::bit_cast<std::uint32_t>(upper));
          ASSERT_EQ(std::bit_cast<std::uint32_t>(at(1, kLower, Quantity(q))),
                    std::bit_cast<std::uint32_t>(lower));
        }
      }
    }
  }
}

TEST_F(GroupVelRandomTest, TheDriftScopeTakesItsCellsAsTheWholeDoesAndNoOther) {
  std::mt19937 gen(21);
  const GraphScales scales = make_scales(1, 1);
  // The full statistics go into a table of their own, so that the drift scope can be run on the
  // same solutions and compared cell by cell.
  auto whole = std::make_unique<GroupStats>();
  for (const Draw& d : draws()) {
    SCOPED_TRACE(d.name);
    for (std::size_t n : kSizes) {
      SCOPED_TRACE(n);
      fill(d, n, 0, gen);
      GROUPVEL(2, *sol, scales, *whole, StatsScope::kAll);
      soil(2);
      // The fives mark the histogram: a class that was cleared or counted into would no longer
      // read 5.
      for (auto& row : stats->Histogram) row.fill(5);
      GROUPVEL(2, *sol, scales, *stats, StatsScope::kDrift);
      for (int s = 1; s <= kStatistics; ++s) {
        for (int q = 1; q <= kStatQuantities; ++q) {
          SCOPED_TRACE(::testing::Message() << "statistic " << s << " quantity " << q);
          // takes decides which cells belong to the drift scope. Those must equal the full result
          // bit for bit, and the others must read 0 and not the -999 put there before, so cells
          // outside the scope are cleared as well.
          const float expected = takes(StatsScope::kDrift, s, q) ? whole->stat(2, s, q) : 0.0F;
          ASSERT_EQ(std::bit_cast<std::uint32_t>(stats->stat(2, s, q)),
                    std::bit_cast<std::uint32_t>(expected));
        }
      }
      // Both scopes store the counts, so a reader of the counts gets the same numbers whichever
      // scope was run.
      EXPECT_EQ(stats->Count3DByBin, whole->Count3DByBin);
      EXPECT_EQ(stats->CountLosByBin, whole->CountLosByBin);
      for (const auto& row : stats->Histogram)
        ASSERT_TRUE(std::all_of(row.begin(), row.end(), [](std::int16_t c) { return c == 5; }))
            << "no distribution is counted";
    }
  }
  // What the drift lines read is in the scope.
  for (int q : {kQVx, kQVy, kQVa, kQVh, kQVz}) {
    EXPECT_TRUE(takes(StatsScope::kDrift, kMedian, q));
    EXPECT_TRUE(takes(StatsScope::kDrift, kSd, q));
  }
}

}  // namespace
}  // namespace qorv::stats
