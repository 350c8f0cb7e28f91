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
