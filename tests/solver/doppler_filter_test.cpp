// The Doppler filter: the predicted line-of-sight velocity of a mean drift and the filter pass.
#include "solver/doppler_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "solver_world.h"
#include "util/slot.h"

namespace qorv::solver {
namespace {

using testing::Drift;
using testing::RecordingHooks;
using testing::SolverWorld;

// Directions in these tests are in degrees, while std::sin and std::cos take radians.
constexpr float kRadiansPerDegree = 3.14159265F / 180.0F;

// The drift's component along the direction, positive away from the sounder.
float component(float vh, float az, float vz, float zenith, float azimuth) {
  // With vh 50, az 0, vz 0 and zenith 20, azimuth 0 gives 50 sin 20 = 17.1 and azimuth 180 gives
  // -17.1; at zenith 0 only vz remains.
  return vh * std::sin(zenith * kRadiansPerDegree) * std::cos((azimuth - az) * kRadiansPerDegree) +
         vz * std::cos(zenith * kRadiansPerDegree);
}

TEST(Dfilvr, IsTheDriftComponentAlongTheDirection) {
  struct Case {
    float vh, az, vz, zenith, azimuth;
  };
  // In the seventh case the two terms nearly cancel, -19.58 + 19.70 = about 0.1, so only its
  // magnitude is checked and not its sign.
  const Case cases[] = {
      {50.0F, 0.0F, 0.0F, 20.0F, 0.0F},       {50.0F, 0.0F, 0.0F, 20.0F, 180.0F},
      {50.0F, 45.0F, 10.0F, 15.0F, 80.0F},    {50.0F, 45.0F, -10.0F, 15.0F, 300.0F},
      {80.0F, 200.0F, 5.0F, 30.0F, 10.0F},    {80.0F, 200.0F, -5.0F, 30.0F, 250.0F},
      {120.0F, 300.0F, 20.0F, 10.0F, 100.0F}, {30.0F, 90.0F, -15.0F, 35.0F, 95.0F},
      {30.0F, 90.0F, 15.0F, 5.0F, 200.0F},    {60.0F, 10.0F, 0.0F, 25.0F, 130.0F},
      {60.0F, 10.0F, 3.0F, 0.0F, 0.0F},       {45.0F, 135.0F, -8.0F, 40.0F, 359.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "vh " << c.vh << " az " << c.az << " vz " << c.vz
                                      << " zenith " << c.zenith << " azimuth " << c.azimuth);
    float vpred = 0.0F;
    DFILVR(c.vh, c.az, c.vz, c.zenith, c.azimuth, vpred);
    const float expected = component(c.vh, c.az, c.vz, c.zenith, c.azimuth);
    // The tolerance has a fixed and a relative part, so it holds both near zero and at tens of
    // m/s.
    EXPECT_NEAR(std::abs(vpred), std::abs(expected), 1e-3F * (1.0F + std::abs(expected)));
    // Away from the elevation where the component changes sign, the sign is that of a
    // line-of-sight velocity: positive away from the sounder.
    if (std::abs(expected) > 1.0F) {
      EXPECT_EQ(vpred > 0.0F, expected > 0.0F);
    }
  }
}

// The output argument keeps the caller's value when vh is zero or negative, so callers must
// initialise it. The vertical part alone would give 10 cos 20 = 9.4, which the 7.5 set beforehand
// would reveal.
TEST(Dfilvr, WithoutHorizontalSpeedTheValueIsLeftAsItIs) {
  float vpred = 7.5F;
  DFILVR(0.0F, 30.0F, 10.0F, 20.0F, 40.0F, vpred);
  EXPECT_EQ(vpred, 7.5F);
  DFILVR(-1.0F, 30.0F, 10.0F, 20.0F, 40.0F, vpred);
  EXPECT_EQ(vpred, 7.5F);
}

class DfilterTest : public ::testing::Test {
 protected:
  DfilterTest() {
    w.opts.OptionTable[options::kDopplerBand] = 20.0F;
    means = {60.0F, 45.0F, 5.0F};
  }
  // A source in direction (zenith, azimuth) whose velocity lies `offset` from the prediction.
  int add_offset(float zenith, float azimuth, float offset) {
    // means.vh is 60, so DFILVR does overwrite this zero.
    float vpred = 0.0F;
    DFILVR(means.vh, means.az, means.vz, zenith, azimuth, vpred);
    return w.add(zenith, azimuth, vpred + offset);
  }

  SolverWorld w;
  DriftMeans means;
};

TEST_F(DfilterTest, TheBandIsInclusiveAndTheModesKeepOppositeSides) {
  struct Case {
    float mode;
    bool keep_inside;
    bool keep_outside;
  };
  const Case cases[] = {{1.0F, true, false}, {2.0F, false, true}, {3.0F, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A fresh world empties the store and counters between cases, but it also discards the band
    // set by the fixture's constructor, which is why the band is set again.
    w = {};
    w.opts.OptionTable[options::kDopplerBand] = 20.0F;
    w.opts.OptionTable[options::kDopplerFilter] = c.mode;
    const int inside = add_offset(20.0F, 70.0F, 20.0F);
    const int outside = add_offset(20.0F, 70.0F, 20.5F);
    // The prediction here is negative, about -18.5, and the source lies below it: the band reaches
    // equally far to both sides.
    const int below = add_offset(25.0F, 200.0F, -20.0F);
    DFILTER(means, w.opts, w.store, w.filter);
    EXPECT_EQ(w.store.Usable[util::slot(inside)], c.keep_inside);
    EXPECT_EQ(w.store.Usable[util::slot(outside)], c.keep_outside);
    EXPECT_EQ(w.store.Usable[util::slot(below)], c.keep_inside);
    EXPECT_EQ(w.filter.DopTested, 3);
    // The counters describe the band and not the mode: two of three sources lie inside it even
    // when mode 2 rejects them, and 66.67 is truncated to 66.
    EXPECT_EQ(w.filter.DopPassed, 2);
    EXPECT_EQ(w.filter.DopPercent, 66);
  }
}

TEST_F(DfilterTest, ThePercentageDividesBeforeItScalesAndIsTruncated) {
  // passed / tested x 100 in single precision, truncated: 53 / 100 is just below 0.53.
  struct Case {
    int tested, passed, percent;
  };
  // Scaling first would give 5300 / 100 = 53 exactly; dividing first gives 52. The 54 case shows
  // that not every quotient falls short, and 5 / 7 = 71.4 shows plain truncation.
  const Case cases[] = {{100, 53, 52}, {100, 54, 54}, {100, 59, 58}, {200, 106, 52}, {7, 5, 71}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.passed << " of " << c.tested);
    w = {};
    w.opts.OptionTable[options::kDopplerBand] = 20.0F;
    w.opts.OptionTable[options::kDopplerFilter] = 3.0F;  // counts only
    for (int k = 0; k < c.tested; ++k) add_offset(20.0F, 70.0F, k < c.passed ? 0.0F : 500.0F);
    DFILTER(means, w.opts, w.store, w.filter);
    EXPECT_EQ(w.filter.DopTested, c.tested);
    EXPECT_EQ(w.filter.DopPassed, c.passed);
    EXPECT_EQ(w.filter.DopPercent, c.percent);
  }
}

TEST_F(DfilterTest, OnlyUsableSourcesAreTested) {
  w.opts.OptionTable[options::kDopplerFilter] = 1.0F;
  add_offset(20.0F, 70.0F, 0.0F);
  const int skipped = add_offset(20.0F, 70.0F, 0.0F);
  // This source matches the prediction exactly, so only the cleared flag can keep it out of the
  // count; the filter must not set it usable again.
  w.store.Usable[util::slot(skipped)] = false;
  DFILTER(means, w.opts, w.store, w.filter);
  EXPECT_EQ(w.filter.DopTested, 1);
  EXPECT_EQ(w.filter.DopPercent, 100);
  EXPECT_FALSE(w.store.Usable[util::slot(skipped)]);
}

TEST_F(DfilterTest, WithoutAGroupVelocityNothingChanges) {
  w.opts.OptionTable[options::kDopplerFilter] = 1.0F;
  w.filter = {5, 4, 80};
  const int far = w.add(20.0F, 70.0F, 500.0F);
  // Speed and azimuth both zero mean that there is no group velocity, whatever vz holds. The
  // filter then leaves even the old counters alone, unlike the switched-off filter, which zeroes
  // two of them.
  DFILTER({0.0F, 0.0F, 12.0F}, w.opts, w.store, w.filter);
  EXPECT_TRUE(w.store.Usable[util::slot(far)]);
  EXPECT_EQ(w.filter.DopTested, 5);
  EXPECT_EQ(w.filter.DopPassed, 4);
  EXPECT_EQ(w.filter.DopPercent, 80);
}

TEST_F(DfilterTest, ZeroSpeedWithAnAzimuthCentresTheBandOnZero) {
  w.opts.OptionTable[options::kDopplerFilter] = 1.0F;
  const int near_zero = w.add(20.0F, 70.0F, -20.0F);
  const int off = w.add(20.0F, 70.0F, 20.5F);
  // The nonzero azimuth makes this a valid mean, yet DFILVR writes nothing at zero speed, so the
  // prediction stays 0 and vz is ignored. Had vz counted, the centre would be 30 cos 20 = 28.2 and
  // the source at -20 would fail.
  DFILTER({0.0F, 90.0F, 30.0F}, w.opts, w.store, w.filter);
  EXPECT_TRUE(w.store.Usable[util::slot(near_zero)]);
  EXPECT_FALSE(w.store.Usable[util::slot(off)]);
  EXPECT_EQ(w.filter.DopPercent, 50);
}

TEST_F(DfilterTest, FilterOffResetsTheCountersOnly) {
  w.filter = {5, 4, 80};
  const int far = w.add(20.0F, 70.0F, 500.0F);
  DFILTER(means, w.opts, w.store, w.filter);
  EXPECT_TRUE(w.store.Usable[util::slot(far)]);
  EXPECT_EQ(w.filter.DopTested, 0);
  EXPECT_EQ(w.filter.DopPassed, 0);
  // The percentage is not recomputed when the filter is off, so it can be stale beside zero
  // counters.
  EXPECT_EQ(w.filter.DopPercent, 80);
}

// Sources from a known drift plus outliers far from it: the filtered second solution is closer
// to the drift than the first.
TEST(DopplerFilterEndToEnd, OutliersAreDroppedAndTheSecondSolutionIsCloser) {
  SolverWorld w;
  RecordingHooks hooks{w.solutions};
  const Drift d{40.0F, 60.0F, 5.0F};
  for (float zenith = 8.0F; zenith <= 32.0F; zenith += 8.0F) {
    for (float azimuth = 10.0F; azimuth < 360.0F; azimuth += 40.0F) {
      w.add_fitting(zenith, azimuth, d);
    }
  }
  // Taken before the outliers are added: 4 zeniths x 9 azimuths = 36, so the outliers become
  // sources 37 to 40.
  const int good = w.store.SourceCount;
  // Outliers last in store order, 60 to 90 m/s away from their true velocity.
  const float outliers[][3] = {{15.0F, 30.0F, 80.0F},
                               {22.0F, 140.0F, -60.0F},
                               {12.0F, 250.0F, 90.0F},
                               {28.0F, 330.0F, -75.0F}};
  for (const auto& o : outliers) {
    const int s = w.add_fitting(o[0], o[1], d);
    w.store.LosVelocity[util::slot(s)] += o[2];
  }
  w.opts.OptionTable[options::kDopplerFilter] = 1.0F;
  w.opts.OptionTable[options::kDopplerBand] = 20.0F;
  std::int16_t tries = 0;
  SolverIo io = w.io();
  VELCALC(tries, io, hooks);

  // One snapshot is recorded per group statistics call: the first before the filter, the second
  // after solving again with the sources it kept.
  ASSERT_EQ(hooks.snapshots.size(), 2U);
  auto error = [&](const BinSolutions& s) {
    // Count3D is the number of the last solution, the one fitted over the most sources; it must be
    // at least 1 for this index to be valid.
    const auto i = util::slot(s.Count3D);
    return std::hypot(s.Vx[i] - d.x, s.Vy[i] - d.y, s.Vz[i] - d.z);
  };
  const float first = error(hooks.snapshots[0]);
  const float second = error(hooks.snapshots[1]);
  EXPECT_LT(second, first);
  // The remaining sources fit the drift exactly, so only rounding error is left.
  EXPECT_LT(second, 0.01F);
  EXPECT_EQ(w.filter.DopTested, good + 4);
  EXPECT_EQ(w.filter.DopPassed, good);
  for (int s = good + 1; s <= good + 4; ++s) {
    EXPECT_FALSE(w.store.Usable[util::slot(s)]);
  }
  // The second solution chooses its sources again from the usable ones, so the four outliers are
  // gone from the list too.
  EXPECT_EQ(w.chosen.ChosenCount, good);
}

}  // namespace
}  // namespace qorv::solver
