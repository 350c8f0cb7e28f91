// The normal sums, the closed-form line-of-sight fit and the LU solution of the 3-D system.
#include "solver/normal_sums.h"

#include <gtest/gtest.h>

#include "solver_world.h"
#include "support/capture_console.h"

namespace qorv::solver {
namespace {

using testing::Drift;

class NormalSumsTest : public ::testing::Test {
 protected:
  NormalSumsTest() { bins.BinCount = 1; }

  void add(float v, float w, float zenith, float azimuth) {
    const Vec3 r = CARTESIAN(1.0F, zenith, azimuth);
    ADDTOSUMS(sums, bins, 1, v, w, r[0], r[1], r[2]);
  }
  // Adds a source whose velocity is the drift's component along its direction.
  void add_fitting(const Drift& d, float w, float zenith, float azimuth) {
    const Vec3 r = CARTESIAN(1.0F, zenith, azimuth);
    ADDTOSUMS(sums, bins, 1, d.x * r[0] + d.y * r[1] + d.z * r[2], w, r[0], r[1], r[2]);
  }

  sources::BinTable bins;  // bin 1 vertical
  NormalSums sums;
  test::CaptureConsole console;
};

TEST_F(NormalSumsTest, WithdrawingWithTheNegatedWeightRestoresTheSums) {
  add(12.0F, 1.5F, 20.0F, 40.0F);
  add(-7.0F, 0.5F, 35.0F, 200.0F);
  const NormalSums before = sums;
  add(33.0F, 2.25F, 15.0F, 310.0F);
  add(33.0F, -2.25F, 15.0F, 310.0F);
  EXPECT_NEAR(sums.SumW, before.SumW, 1e-5F);
  EXPECT_NEAR(sums.SumWVV, before.SumWVV, 1e-3F);
  EXPECT_NEAR(sums.SumWPV, before.SumWPV, 1e-4F);
  EXPECT_NEAR(sums.SumWPP, before.SumWPP, 1e-5F);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(sums.NormalRhs[i], before.NormalRhs[i], 1e-4F);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(sums.NormalMatrix[i][j], before.NormalMatrix[i][j], 1e-5F);
      EXPECT_EQ(sums.NormalMatrix[i][j], sums.NormalMatrix[j][i]);
    }
  }
}

TEST_F(NormalSumsTest, ZerosumsEmptiesTheSumsAndTheSolutionCount) {
  add(12.0F, 1.5F, 20.0F, 40.0F);
  std::int16_t count3d = 17;
  ZEROSUMS(sums, count3d);
  EXPECT_EQ(count3d, 0);
  EXPECT_EQ(sums.SumW, 0.0F);
  EXPECT_EQ(sums.NormalMatrix[0][0], 0.0F);
  EXPECT_EQ(sums.NormalRhs[0], 0.0F);
  // Empty sums.
  EXPECT_EQ(VELLOS(sums), 1.0E30F);
  EXPECT_FLOAT_EQ(VLOSRMS(sums, 0.0F), 1.0E15F);
  EXPECT_FLOAT_EQ(RMSESQ(sums, {0.0F, 0.0F, 0.0F}), 1.0E15F);
}

TEST_F(NormalSumsTest, LineOfSightFitAlongTheReferenceDirection) {
  add(100.0F, 3.0F, 0.0F, 0.0F);
  EXPECT_EQ(VELLOS(sums), 100.0F);
  EXPECT_EQ(VLOSRMS(sums, 100.0F), 0.0F);

  std::int16_t count3d = 0;
  ZEROSUMS(sums, count3d);
  add(90.0F, 1.0F, 0.0F, 0.0F);
  add(110.0F, 1.0F, 0.0F, 0.0F);
  EXPECT_EQ(VELLOS(sums), 100.0F);
  EXPECT_EQ(VLOSRMS(sums, 100.0F), 10.0F);
}

TEST_F(NormalSumsTest, ThreeSourcesGiveTheirDriftExactly) {
  const Drift d{10.0F, 20.0F, 5.0F};
  add_fitting(d, 1.0F, 0.0F, 0.0F);
  add_fitting(d, 1.0F, 30.0F, 0.0F);
  add_fitting(d, 1.0F, 30.0F, 90.0F);
  Vec3 vel{};
  double det = 0.0;
  bool singular = true;
  SOLVESYS(sums, vel, det, singular, console);
  EXPECT_FALSE(singular);
  EXPECT_NEAR(vel[0], 10.0F, 1e-4F);
  EXPECT_NEAR(vel[1], 20.0F, 1e-4F);
  EXPECT_NEAR(vel[2], 5.0F, 1e-4F);
  // The normal matrix of unit weights is M^T M, its determinant det(M)^2 = 0.25^2.
  EXPECT_NEAR(det, 0.0625, 1e-6);
  EXPECT_EQ(RMSESQ(sums, vel), 0.0F);
  EXPECT_EQ(RMSESQ(sums, {10.0F, 20.0F, 5.0F}), 0.0F);
  EXPECT_EQ(console.out(), "");
}

TEST_F(NormalSumsTest, SourcesAllOverheadAreSingular) {
  add(5.0F, 1.0F, 0.0F, 0.0F);
  add(7.0F, 1.0F, 0.0F, 120.0F);
  Vec3 vel{};
  double det = 1.0;
  bool singular = false;
  SOLVESYS(sums, vel, det, singular, console);
  EXPECT_TRUE(singular);
  EXPECT_EQ(det, 0.0);
  EXPECT_EQ(console.out(), " LUDECOMP -- Singular matrix\n");
  // The right-hand side comes back untouched.
  EXPECT_EQ(vel, sums.NormalRhs);
}

TEST_F(NormalSumsTest, AnOutOfRangeSolutionBecomesZero) {
  // Two nearly equal directions and one more: a nearly singular system whose solution explodes.
  sums.NormalMatrix = {{{1.0F, 0.0F, 0.0F}, {0.0F, 1.0F, 0.0F}, {0.0F, 0.0F, 1.0E-12F}}};
  sums.NormalRhs = {1.0F, 2.0F, 1.0F};
  Vec3 vel{};
  double det = 0.0;
  bool singular = true;
  SOLVESYS(sums, vel, det, singular, console);
  EXPECT_FALSE(singular);
  EXPECT_EQ(vel, (Vec3{0.0F, 0.0F, 0.0F}));
  EXPECT_NEAR(det, 1.0E-12, 1e-18);
  // Just below the limit the solution stands; exactly at it, it does not.
  sums.NormalRhs = {1.0F, 2.0F, 9.99E-3F};
  sums.NormalMatrix[2][2] = 1.0E-12F;
  SOLVESYS(sums, vel, det, singular, console);
  EXPECT_NE(vel[2], 0.0F);
}

TEST(Ludecomp, PivotsOnTheScaledLargestAndTiesGoToTheLaterRow) {
  test::CaptureConsole console;
  // Column 1 scaled figures: 1/2, 1/2, 1/4: rows 1 and 2 tie, row 2 is taken.
  Matrix3 a{{{1.0F, 2.0F, 0.0F}, {2.0F, 1.0F, 4.0F}, {1.0F, 4.0F, 1.0F}}};
  const Matrix3 original = a;
  Pivots3 indx{};
  float d = 0.0F;
  bool singular = true;
  LUDECOMP(a, 3, indx, d, singular, console);
  EXPECT_FALSE(singular);
  // Column 2 then pivots on row 3 (figure 3.5 / 4 against 1.5 / 2): two exchanges.
  EXPECT_EQ(indx, (Pivots3{2, 3, 3}));
  EXPECT_EQ(d, 1.0F);
  // Solve against a known right-hand side.
  const Vec3 x{1.0F, -2.0F, 3.0F};
  Vec3 b{};
  for (std::size_t i = 0; i < 3; ++i) {
    b[i] = original[i][0] * x[0] + original[i][1] * x[1] + original[i][2] * x[2];
  }
  LUBAKSUB(a, 3, indx, b);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(b[i], x[i], 1e-5F);
}

TEST(Ludecomp, AnExactlyZeroPivotBecomesTiny) {
  test::CaptureConsole console;
  // Column 1 is zero below no row with a non-zero entry: the pivot stays 0 and is replaced.
  Matrix3 a{{{0.0F, 1.0F, 0.0F}, {0.0F, 0.0F, 1.0F}, {0.0F, 1.0F, 1.0F}}};
  Pivots3 indx{};
  float d = 0.0F;
  bool singular = true;
  LUDECOMP(a, 3, indx, d, singular, console);
  EXPECT_FALSE(singular);
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(indx[0], 3);  // all figures 0: the tie goes to the last row
  EXPECT_EQ(a[0][0], 1.0E-20F);

  // Two equal rows: the second and the last pivots come out exactly 0.
  a = {{{1.0F, 1.0F, 0.0F}, {1.0F, 1.0F, 0.0F}, {0.0F, 0.0F, 1.0F}}};
  LUDECOMP(a, 3, indx, d, singular, console);
  EXPECT_FALSE(singular);
  EXPECT_EQ(indx, (Pivots3{2, 3, 3}));
  EXPECT_EQ(a[1][1], 1.0E-20F);
  EXPECT_EQ(a[2][2], 1.0E-20F);
  EXPECT_EQ(console.out(), "");
}

TEST(Ludecomp, AZeroRowReportsSingularAndLeavesTheMatrix) {
  test::CaptureConsole console;
  Matrix3 a{{{1.0F, 2.0F, 3.0F}, {0.0F, 0.0F, 0.0F}, {4.0F, 5.0F, 6.0F}}};
  const Matrix3 original = a;
  Pivots3 indx{};
  float d = 0.0F;
  bool singular = false;
  LUDECOMP(a, 3, indx, d, singular, console);
  EXPECT_TRUE(singular);
  EXPECT_EQ(d, 1.0F);
  EXPECT_EQ(a, original);
  EXPECT_EQ(console.out(), " LUDECOMP -- Singular matrix\n");
}

}  // namespace
}  // namespace qorv::solver
