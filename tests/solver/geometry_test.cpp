// Unit vectors, sight-line projection, weights and the line-of-sight acceptance rule.
#include "solver/geometry.h"

#include <gtest/gtest.h>

#include "solver_world.h"

namespace qorv::solver {
namespace {

using testing::SolverWorld;

// Checks the conversion of angles to vectors, the projection on a bin's direction, the source
// weight and the velocity test against hand-worked values. CARTESIAN supplies the vectors that
// SIGHTLINE then projects. The weight tests read the store back after the call, because WEIGHT can
// change a source's error there.
TEST(Cartesian, RightAnglesAreExact) {
  struct Case {
    float zenith, azimuth;
    Vec3 expected;
  };
  const Case cases[] = {
      {0.0F, 123.0F, {0.0F, 0.0F, 1.0F}},   {90.0F, 90.0F, {0.0F, 1.0F, 0.0F}},
      {90.0F, 0.0F, {1.0F, 0.0F, 0.0F}},    {90.0F, 180.0F, {-1.0F, 0.0F, 0.0F}},
      {90.0F, 270.0F, {0.0F, -1.0F, 0.0F}}, {180.0F, 45.0F, {0.0F, 0.0F, -1.0F}},
      {90.0F, 450.0F, {0.0F, 1.0F, 0.0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.zenith << " " << c.azimuth);
    const Vec3 r = CARTESIAN(1.0F, c.zenith, c.azimuth);
    // Compared without tolerance, so a right angle must give true zeros; a plain float cosine of
    // 90 degrees would leave about -4e-8. The 450 degree case must equal 90.
    EXPECT_EQ(r[0], c.expected[0]);
    EXPECT_EQ(r[1], c.expected[1]);
    EXPECT_EQ(r[2], c.expected[2]);
  }
  const Vec3 r = CARTESIAN(2.0F, 30.0F, 60.0F);
  EXPECT_NEAR(r[0], 0.5F, 1e-6F);
  EXPECT_NEAR(r[1], 0.8660254F, 1e-6F);
  EXPECT_NEAR(r[2], 1.7320508F, 1e-6F);
}

TEST(Sightline, ProjectsOnTheCurrentBinsReferenceDirection) {
  SolverWorld w;
  w.bins.BinCount = 2;
  w.bins.BinZenith[1] = 30.0F;
  w.bins.BinAzimuth[1] = 90.0F;
  const Vec3 along = CARTESIAN(1.0F, 30.0F, 90.0F);
  // Perpendicular to bin 2's direction: (0, 0.5, 0.866) times (0, -0.866, 0.5) sums to 0.
  const Vec3 across = CARTESIAN(1.0F, 60.0F, 270.0F);
  EXPECT_NEAR(SIGHTLINE(w.bins, 2, along[0], along[1], along[2]), 1.0F, 1e-6F);
  EXPECT_NEAR(SIGHTLINE(w.bins, 2, across[0], across[1], across[2]), 0.0F, 1e-6F);
  // Bin 1 is vertical: the projection is z.
  EXPECT_EQ(SIGHTLINE(w.bins, 1, 0.3F, 0.4F, 0.5F), 0.5F);
}

TEST(Weight, ModesOfTheTable) {
  struct Case {
    std::int16_t mode;
    std::int8_t amplitude;
    float velocity;
    float expected;
  };
  // Amplitude 20 and velocity -30 give 20 * 30 = 600 in mode 2 and 10^(20/10) = 100 in mode 3,
  // times 30 in mode 4. Velocity enters by magnitude, amplitude keeps its sign, and mode 9 falls
  // back to 1.
  const Case cases[] = {
      {0, 20, -30.0F, 1.0F},   {1, 20, -30.0F, 20.0F},   {2, 20, -30.0F, 600.0F},
      {3, 20, -30.0F, 100.0F}, {4, 20, -30.0F, 3000.0F}, {5, 20, -30.0F, 30.0F},
      {9, 20, -30.0F, 1.0F},   {1, -5, 10.0F, -5.0F},    {2, -5, 10.0F, -50.0F},
      {3, 0, 10.0F, 1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " amplitude " << int{c.amplitude});
    SolverWorld w;
    const int s = w.add(10.0F, 0.0F, c.velocity, {1}, c.amplitude, 4);
    EXPECT_FLOAT_EQ(WEIGHT(w.store, s, c.mode, w.opts), c.expected);
    EXPECT_EQ(w.store.SourceError[0], 4);  // without option 137 the error is not used
  }
}

TEST(Weight, DividedByTheErrorWhenAskedAndAZeroErrorBecomesOne) {
  SolverWorld w;
  const int zero = w.add(10.0F, 0.0F, 5.0F, {1}, 20, 0);
  const int four = w.add(10.0F, 0.0F, 5.0F, {1}, 20, 4);
  // Without option 137 a zero error is still replaced.
  EXPECT_EQ(WEIGHT(w.store, zero, 0, w.opts), 1.0F);
  EXPECT_EQ(w.store.SourceError[0], 1);
  // The call above has already stored 1, so the zero is put back to try the replacement with the
  // option on.
  w.store.SourceError[0] = 0;
  w.opts.OptionTable[options::kWeightByError] = 1.0F;
  EXPECT_EQ(WEIGHT(w.store, zero, 0, w.opts), 1.0F);
  EXPECT_EQ(w.store.SourceError[0], 1);
  EXPECT_EQ(WEIGHT(w.store, four, 0, w.opts), 0.25F);
  // Mode 3 gives 100, divided by the error 4.
  EXPECT_FLOAT_EQ(WEIGHT(w.store, four, 3, w.opts), 25.0F);
  // Only exactly 1 divides.
  w.opts.OptionTable[options::kWeightByError] = 2.0F;
  EXPECT_EQ(WEIGHT(w.store, four, 0, w.opts), 1.0F);
}

TEST(Indlosok, VelocityLimitAndRelativeError) {
  options::RunOptions opts;
  opts.Verr = 0.5F;
  // Relative error is 10 / 50 = 0.2, taken on the velocity's magnitude.
  EXPECT_TRUE(INDLOSOK(-50.0F, 10.0F, opts));
  EXPECT_FALSE(INDLOSOK(-50.0F, 30.0F, opts));
  EXPECT_TRUE(INDLOSOK(-50.0F, 25.0F, opts));  // relative error 0.5 is still accepted
  EXPECT_FALSE(INDLOSOK(0.0005F, 0.0F, opts));
  EXPECT_FALSE(INDLOSOK(0.001F, 0.0F, opts));  // at most 0.001 counts as relative error 100000
  // Raising the limit to the substituted 100000 lets the tiny velocity pass, since equality is
  // accepted.
  opts.Verr = 100000.0F;
  EXPECT_TRUE(INDLOSOK(0.0005F, 0.0F, opts));
  // vmax = sqrt(300^2 + 400^2) = 500.
  opts.MaxVh = 300.0F;
  opts.MaxVz = 400.0F;
  EXPECT_TRUE(INDLOSOK(-500.0F, 0.0F, opts));
  EXPECT_FALSE(INDLOSOK(500.1F, 0.0F, opts));
}

}  // namespace
}  // namespace qorv::solver
