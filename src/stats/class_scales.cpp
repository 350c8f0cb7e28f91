// Velocity class scales: list mode and the graph contents.
#include "stats/class_scales.h"

#include <algorithm>

#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::stats {
namespace {

using Row = std::array<std::int32_t, kQuantities>;

// Classes per quantity (Vx, Vy, Vz, Vh, Va, Vlos) for graph contents 1..10; 0: not shown.
constexpr std::array<Row, kGraphContents> kContentClasses{{
    {0, 0, 21, 40, 60, 0},  // 1
    {0, 0, 0, 0, 120, 0},   // 2
    {0, 0, 0, 120, 0, 0},   // 3
    {0, 0, 121, 0, 0, 0},   // 4
    {0, 0, 0, 50, 72, 0},   // 5
    {51, 51, 21, 0, 0, 0},  // 6
    {121, 0, 0, 0, 0, 0},   // 7
    {0, 121, 0, 0, 0, 0},   // 8
    {61, 61, 0, 0, 0, 0},   // 9
    {0, 0, 0, 0, 0, 120},   // 10
}};

// Classes between two tick marks, same layout.
constexpr std::array<Row, kGraphContents> kContentTicks{{
    {0, 0, 5, 5, 5, 0},  // 1
    {0, 0, 0, 0, 5, 0},  // 2
    {0, 0, 0, 6, 0, 0},  // 3
    {0, 0, 6, 0, 0, 0},  // 4
    {0, 0, 0, 5, 6, 0},  // 5
    {5, 5, 5, 0, 0, 0},  // 6
    {6, 0, 0, 0, 0, 0},  // 7
    {0, 6, 0, 0, 0, 0},  // 8
    {6, 6, 0, 0, 0, 0},  // 9
    {0, 0, 0, 0, 0, 6},  // 10
}};

// A class is never narrower than this (m/s or degrees), so a zero-width axis still divides.
constexpr float kMinStep = 0.001F;
// The width given to a quantity the graph content does not show.
constexpr float kUnshownStep = 1000.0F;

// The axis span in single precision. The limits come from IROUND of a float and may saturate,
// so the difference is taken in 64 bits; for every axis within the option range it is exact.
float span(const GraphScales& s, std::size_t q) {
  return static_cast<float>(static_cast<std::int64_t>(s.GraphMax[q]) -
                            static_cast<std::int64_t>(s.GraphMin[q]));
}

}  // namespace

void SCALEDGR(GraphScales& scales, std::int16_t GraphKind, std::int16_t& GraphContent,
              const options::RunOptions& opts) {
  const std::int32_t v = util::IROUND(opts.VelocityScale);
  const std::int32_t vz = util::IROUND(opts.VelocityScaleZ);
  const std::int32_t neg_v = util::IROUND(-opts.VelocityScale);
  const std::int32_t neg_vz = util::IROUND(-opts.VelocityScaleZ);
  scales.GraphMin = {neg_v, neg_v, neg_vz, 0, 0, neg_vz};
  scales.GraphMax = {v, v, vz, v, 360, vz};

  for (std::size_t q = 0; q < kQuantities; ++q) {
    scales.GraphClasses[q] = kMaxClasses;
    // List mode draws no tick marks; the distribution listing prints this 0.
    scales.GraphTick[q] = 0;
    scales.GraphStep[q] = std::max(span(scales, q) / 180.0F, kMinStep);
  }
  if (GraphKind == 0) return;

  if (GraphContent > kGraphContents || GraphContent <= 0) GraphContent = 1;
  const auto content = util::slot(GraphContent);
  for (std::size_t q = 0; q < kQuantities; ++q) {
    const std::int32_t classes = kContentClasses[content][q];
    scales.GraphClasses[q] = classes;
    scales.GraphTick[q] = kContentTicks[content][q];
    if (classes <= 1) {
      scales.GraphStep[q] = kUnshownStep;
      continue;
    }
    // An odd number of classes puts a class on both axis ends.
    const std::int32_t divisions = classes % 2 != 0 ? classes - 1 : classes;
    scales.GraphStep[q] = std::max(span(scales, q) / static_cast<float>(divisions), kMinStep);
  }
}

}  // namespace qorv::stats
