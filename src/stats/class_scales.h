// The velocity class scales on which every distribution is counted.
#pragma once

#include <array>
#include <cstdint>

#include "app/run_options.h"

namespace qorv::stats {

inline constexpr int kQuantities = 6;  // rows: 1 Vx, 2 Vy, 3 Vz, 4 Vh, 5 Va, 6 Vlos
inline constexpr int kMaxClasses = 180;

// Index q - 1 holds quantity row q.
struct GraphScales {
  std::array<std::int32_t, kQuantities> GraphMin{};
  std::array<std::int32_t, kQuantities> GraphMax{};
  std::array<std::int32_t, kQuantities> GraphClasses{};
  std::array<std::int32_t, kQuantities> GraphTick{};
  std::array<float, kQuantities> GraphStep{};
};

// SCALEDGR: fills the table for the pass; a GraphContent outside 1..10 becomes 1 (graph mode).
void SCALEDGR(GraphScales& scales, std::int16_t GraphKind, std::int16_t& GraphContent,
              const options::RunOptions& opts);

}  // namespace qorv::stats
