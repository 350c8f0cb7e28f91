// Rounding, the arctangent in degrees and degree trigonometry.
#include "util/numeric.h"

#include <gtest/gtest.h>

#include <limits>

namespace qorv::util {
namespace {

TEST(Numeric, Iround) {
  EXPECT_EQ(IROUND(2.4F), 2);
  EXPECT_EQ(IROUND(2.5F), 3);
  EXPECT_EQ(IROUND(-2.5F), -3);
  EXPECT_EQ(IROUND(0.0F), 0);
  EXPECT_EQ(IROUND(1.0e20F), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(IROUND(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(trunc_to_int16(1.0e9F), 32767);
  EXPECT_EQ(trunc_to_int(-2.9F), -2);
}

// IROUND adds 0.50001 (subtracts it below 0) and truncates toward zero: just below a half rounds
// away from zero already (0.49999 gives 1, where std::round gives 0), a little further below does
// not (0.49998 gives 0), and halves round away from zero. The float sum is formed in single
// precision, so near 2^24 it can carry the value to the next integer; the double one does not.
TEST(Numeric, IroundAddsJustOverAHalfThenTruncates) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    float x;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {0.49999F, 1},
      {-0.49999F, -1},
      {0.49999994F, 1},
      {0.49998F, 0},
      {-0.49998F, 0},
      {0.5F, 1},
      {-0.5F, -1},
      {1.49999F, 2},
      {2.5F, 3},
      {-2.5F, -3},
      {3.49998F, 3},
      {8388607.5F, 8388608},
      {16777215.0F, 16777216},
      {-16777215.0F, -16777216},
      {2147483520.0F, 2147483520},
      {2147483648.0F, kMax},
      {-2147483648.0F, kMin},
      {-1.0e20F, kMin},
  };
  for (const Case& c : kCases) EXPECT_EQ(IROUND(c.x), c.expected) << c.x;

  struct DoubleCase {
    double x;
    std::int32_t expected;
  };
  const DoubleCase kDoubleCases[] = {
      {0.49999, 1},  {-0.49999, -1}, {0.49998, 0},         {0.5, 1},
      {-0.5, -1},    {2.5, 3},       {-2.5, -3},           {16777215.0, 16777215},
      {3.0e9, kMax}, {-3.0e9, kMin}, {2147483646.6, kMax},
  };
  for (const DoubleCase& c : kDoubleCases) EXPECT_EQ(IROUND(c.x), c.expected) << c.x;
}

TEST(Numeric, Atand2) {
  EXPECT_FLOAT_EQ(ATAND2(0.0F, 0.0F), 0.0F);
  EXPECT_FLOAT_EQ(ATAND2(0.0F, -1.0F), 180.0F);
  EXPECT_FLOAT_EQ(ATAND2(-1.0F, 0.0F), 270.0F);
  EXPECT_FLOAT_EQ(ATAND2(1.0F, 1.0F), 45.0F);
}

TEST(Numeric, DegreeSineAndCosineAreExactAtRightAngles) {
  EXPECT_EQ(sind(0.0F), 0.0F);
  EXPECT_EQ(sind(90.0F), 1.0F);
  EXPECT_EQ(sind(180.0F), 0.0F);
  EXPECT_EQ(sind(270.0F), -1.0F);
  EXPECT_EQ(sind(-90.0F), -1.0F);
  EXPECT_EQ(cosd(450.0F), 0.0F);
  EXPECT_EQ(cosd(180.0F), -1.0F);
  EXPECT_NEAR(sind(30.0F), 0.5F, 1e-7F);
}

}  // namespace
}  // namespace qorv::util
