// The velocity class scales on which every distribution is counted.
#pragma once

#include <array>
#include <cstdint>

#include "options/run_options.h"

namespace qorv::stats {

inline constexpr int kQuantities = 6;  // rows: 1 Vx, 2 Vy, 3 Vz, 4 Vh, 5 Va, 6 Vlos
inline constexpr int kMaxClasses = 180;
inline constexpr int kGraphContents = 10;

// Index q - 1 holds quantity row q. Class c of a row stands for the value
// GraphMin + c x GraphStep (m/s, or degrees for Va).
struct GraphScales {
  std::array<std::int32_t, kQuantities> GraphMin{};      // lowest value of the axis
  std::array<std::int32_t, kQuantities> GraphMax{};      // highest value of the axis
  std::array<std::int32_t, kQuantities> GraphClasses{};  // classes of the axis, 0..180
  std::array<std::int32_t, kQuantities> GraphTick{};     // classes between two tick marks
  std::array<float, kQuantities> GraphStep{};            // value width of one class
};

// SCALEDGR: fills the table for the pass from the velocity scales of `opts`.
// GraphKind 0 (list mode): 180 classes per quantity over its full axis, no tick marks
// (GraphTick 0). Any other GraphKind (graph mode): classes and ticks by GraphContent; a
// GraphContent outside 1..10 is set to 1 and stays so for the caller.
void SCALEDGR(GraphScales& scales, std::int16_t GraphKind, std::int16_t& GraphContent,
              const options::RunOptions& opts);

}  // namespace qorv::stats
