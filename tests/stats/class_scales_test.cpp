// The velocity class scales of list mode and of the graph contents.
#include "stats/class_scales.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qorv::stats {
namespace {

// Checks the table of axis limits, class counts, ticks and steps that SCALEDGR fills for six
// velocity quantities, in list mode (kind 0) and for the graph contents 1 to 10. A test builds run
// options, passes them to SCALEDGR directly or through scales_for, and compares rows of the
// GraphScales arrays. The enumerators are zero-based indexes into those arrays, so their order has
// to match the order of the table. Steps are compared exactly, which is why many expected values
// are written as float divisions and not as rounded decimals.
enum Row : std::size_t { kVx, kVy, kVz, kVh, kVa, kVlos };

// The velocity scale as the run values give it for option 108.
options::RunOptions scale_options(float option108) {
  options::RunOptions opts;
  opts.OptionTable[options::kVelocityScale] = option108;
  // Zero stands for the default of 1000, so option 0 gives 1000 and a vertical scale of 100, while
  // 500 gives 500 and 50.
  opts.VelocityScale = option108 != 0.0F ? option108 : 1000.0F;
  opts.VelocityScaleZ = opts.VelocityScale / 10.0F;
  return opts;
}

// SCALEDGR takes the content by reference and may correct it. Here it works on the by-value
// parameter, so a correction is lost to the caller; tests that look at the content afterwards call
// SCALEDGR themselves.
GraphScales scales_for(std::int16_t kind, std::int16_t content, const options::RunOptions& opts) {
  GraphScales s;
  SCALEDGR(s, kind, content, opts);
  return s;
}

struct Axis {
  std::int32_t min, max;
  float step;
};

TEST(ClassScales, ListModeGivesEveryQuantity180ClassesOverItsAxis) {
  struct Case {
    float option108;
    std::array<Axis, kQuantities> axes;
  };
  // The step is the full axis width over 180: Vx from -1000 to 1000 gives 2000 / 180. The azimuth
  // axis does not follow option 108, so its step stays 360 / 180 = 2 in both cases.
  const Case cases[] = {
      {0.0F,
       {{{-1000, 1000, 2000.0F / 180.0F},
         {-1000, 1000, 2000.0F / 180.0F},
         {-100, 100, 200.0F / 180.0F},
         {0, 1000, 1000.0F / 180.0F},
         {0, 360, 2.0F},
         {-100, 100, 200.0F / 180.0F}}}},
      {500.0F,
       {{{-500, 500, 1000.0F / 180.0F},
         {-500, 500, 1000.0F / 180.0F},
         {-50, 50, 100.0F / 180.0F},
         {0, 500, 500.0F / 180.0F},
         {0, 360, 2.0F},
         {-50, 50, 100.0F / 180.0F}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option108);
    std::int16_t content = 0;
    GraphScales s;
    SCALEDGR(s, 0, content, scale_options(c.option108));
    for (std::size_t q = 0; q < kQuantities; ++q) {
      SCOPED_TRACE(q + 1);
      EXPECT_EQ(s.GraphMin[q], c.axes[q].min);
      EXPECT_EQ(s.GraphMax[q], c.axes[q].max);
      EXPECT_EQ(s.GraphClasses[q], 180);
      EXPECT_EQ(s.GraphTick[q], 0);
      EXPECT_EQ(s.GraphStep[q], c.axes[q].step);
    }
    EXPECT_EQ(content, 0) << "list mode leaves the graph content alone";
  }
}

TEST(ClassScales, ScaleLimitsAreRounded) {
  options::RunOptions opts;
  // 999.6 has to round up to 1000 and 99.4 down to 99; plain truncation would give 999 for the
  // first.
  opts.VelocityScale = 999.6F;
  opts.VelocityScaleZ = 99.4F;
  const GraphScales s = scales_for(0, 0, opts);
  EXPECT_EQ(s.GraphMin[kVx], -1000);
  EXPECT_EQ(s.GraphMax[kVh], 1000);
  EXPECT_EQ(s.GraphMin[kVz], -99);
  EXPECT_EQ(s.GraphMax[kVlos], 99);
}

TEST(ClassScales, DefaultGraphContents) {
  const options::RunOptions opts = scale_options(0.0F);
  {
    SCOPED_TRACE("content 1");
    // Vz has 21 classes, so 20 steps cover the width of 200 and the step is 10. Vh and Va have
    // even counts: 1000 / 40 = 25 and 360 / 60 = 6.
    const GraphScales s = scales_for(1, 1, opts);
    EXPECT_EQ(s.GraphClasses[kVz], 21);
    EXPECT_EQ(s.GraphStep[kVz], 10.0F);
    EXPECT_EQ(s.GraphTick[kVz], 5);
    EXPECT_EQ(s.GraphClasses[kVh], 40);
    EXPECT_EQ(s.GraphStep[kVh], 25.0F);
    EXPECT_EQ(s.GraphClasses[kVa], 60);
    EXPECT_EQ(s.GraphStep[kVa], 6.0F);
    EXPECT_EQ(s.GraphMin[kVz], -100) << "graph mode keeps the axis limits";
    EXPECT_EQ(s.GraphMax[kVa], 360);
  }
  {
    SCOPED_TRACE("content 6");
    const GraphScales s = scales_for(2, 6, opts);
    EXPECT_EQ(s.GraphClasses[kVx], 51);
    EXPECT_EQ(s.GraphStep[kVx], 40.0F);
    EXPECT_EQ(s.GraphClasses[kVy], 51);
    EXPECT_EQ(s.GraphStep[kVy], 40.0F);
    EXPECT_EQ(s.GraphTick[kVy], 5);
    EXPECT_EQ(s.GraphClasses[kVz], 21);
    EXPECT_EQ(s.GraphStep[kVz], 10.0F);
  }
}

// An odd number of classes spans the axis with classes - 1 steps, an even one with classes.
TEST(ClassScales, OddAndEvenClassCounts) {
  const options::RunOptions opts = scale_options(0.0F);
  struct Case {
    std::int16_t content;
    Row row;
    std::int32_t classes, tick;
    float step;
  };
  // Vz with 121 classes and Vlos with 120 end up with the same step, 200 / 120. Together with
  // contents 1 and 6 above, these rows touch every content from 1 to 10.
  const Case cases[] = {
      {4, kVz, 121, 6, 200.0F / 120.0F},
      {10, kVlos, 120, 6, 200.0F / 120.0F},
      {5, kVh, 50, 5, 20.0F},
      {5, kVa, 72, 6, 5.0F},
      {9, kVx, 61, 6, 2000.0F / 60.0F},
      {2, kVa, 120, 5, 3.0F},
      {3, kVh, 120, 6, 1000.0F / 120.0F},
      {7, kVx, 121, 6, 2000.0F / 120.0F},
      {8, kVy, 121, 6, 2000.0F / 120.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "content " << c.content << " row " << c.row + 1);
    const GraphScales s = scales_for(3, c.content, opts);
    EXPECT_EQ(s.GraphClasses[c.row], c.classes);
    EXPECT_EQ(s.GraphTick[c.row], c.tick);
    EXPECT_EQ(s.GraphStep[c.row], c.step);
  }
}

TEST(ClassScales, QuantitiesNotShownHaveNoClassesAndStep1000) {
  const options::RunOptions opts = scale_options(0.0F);
  const GraphScales s1 = scales_for(1, 1, opts);
  for (Row q : {kVx, kVy, kVlos}) {
    SCOPED_TRACE(q + 1);
    EXPECT_EQ(s1.GraphClasses[q], 0);
    EXPECT_EQ(s1.GraphTick[q], 0);
    EXPECT_EQ(s1.GraphStep[q], 1000.0F);
  }
  // Content 10 is the opposite case to content 1: of the six quantities the line of sight alone
  // keeps its classes.
  const GraphScales s10 = scales_for(1, 10, opts);
  for (Row q : {kVx, kVy, kVz, kVh, kVa}) {
    SCOPED_TRACE(q + 1);
    EXPECT_EQ(s10.GraphClasses[q], 0);
    EXPECT_EQ(s10.GraphStep[q], 1000.0F);
  }
}

TEST(ClassScales, ContentOutsideOneToTenIsUsedAsOneAndStaysCorrected) {
  const options::RunOptions opts = scale_options(0.0F);
  GraphScales one;
  std::int16_t content_one = 1;
  SCALEDGR(one, 1, content_one, opts);
  for (std::int16_t bad : {std::int16_t{11}, std::int16_t{0}, std::int16_t{-3}}) {
    SCOPED_TRACE(bad);
    std::int16_t content = bad;
    GraphScales s;
    SCALEDGR(s, 2, content, opts);
    // The corrected value is written back through the reference, so the caller goes on with
    // content 1. The reference table was made with kind 1 and this one with kind 2, so equality
    // also shows that these two kinds share their classes.
    EXPECT_EQ(content, 1);
    EXPECT_EQ(s.GraphClasses, one.GraphClasses);
    EXPECT_EQ(s.GraphTick, one.GraphTick);
    EXPECT_EQ(s.GraphStep, one.GraphStep);
  }
}

TEST(ClassScales, EachPassRewritesTheWholeTable) {
  const options::RunOptions opts = scale_options(0.0F);
  GraphScales s;
  std::int16_t content = 6;
  // The graph pass leaves values such as tick 5 and 51 classes for Vy. The list pass into the same
  // object must overwrite them with 0 and 180, or old graph settings would leak into the list.
  SCALEDGR(s, 1, content, opts);
  SCALEDGR(s, 0, content, opts);
  const GraphScales fresh = scales_for(0, 0, opts);
  EXPECT_EQ(s.GraphMin, fresh.GraphMin);
  EXPECT_EQ(s.GraphMax, fresh.GraphMax);
  EXPECT_EQ(s.GraphClasses, fresh.GraphClasses);
  EXPECT_EQ(s.GraphTick, fresh.GraphTick);
  EXPECT_EQ(s.GraphStep, fresh.GraphStep);
}

TEST(ClassScales, ZeroWidthAxisStillHasAPositiveStep) {
  options::RunOptions opts;
  // 0.2 and 0.02 both round to a limit of 0, so the axes have no width and the plain quotient
  // would be a step of 0. The step is held at 0.001 instead, which keeps a division by it defined.
  opts.VelocityScale = 0.2F;
  opts.VelocityScaleZ = 0.02F;
  const GraphScales list = scales_for(0, 0, opts);
  EXPECT_EQ(list.GraphMax[kVx], 0);
  EXPECT_EQ(list.GraphStep[kVx], 0.001F);
  EXPECT_EQ(list.GraphStep[kVa], 2.0F);
  const GraphScales graph = scales_for(1, 6, opts);
  EXPECT_EQ(graph.GraphStep[kVx], 0.001F);
  EXPECT_EQ(graph.GraphStep[kVz], 0.001F);
}

}  // namespace
}  // namespace qorv::stats
