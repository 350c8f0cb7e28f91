// Group statistics of a bin's solutions: mean, deviation, median, quartiles, most probable value.
#pragma once

#include <array>
#include <cstdint>

#include "solver/estimation.h"
#include "stats/class_scales.h"

namespace qorv::stats {

inline constexpr int kStatistics = 7;   // 1 mean, 2 sd, 3 median, 4 upper q, 5 lower q, 6 mprob, 7 last
inline constexpr int kStatQuantities = 8;  // 1 Vz, 2 Vh, 3 Va, 4 Vx, 5 Vy, 6 rms 3-D, 7 Vlos, 8 rms los

struct GroupStats {
  // table[bin - 1][statistic - 1][quantity - 1]
  std::array<std::array<std::array<float, kStatQuantities>, kStatistics>, driver::kMaxBins> table{};
  std::array<std::int32_t, driver::kMaxBins> Count3DByBin{};
  std::array<std::int32_t, driver::kMaxBins> CountLosByBin{};
  // Histogram[kind - 1][class - 1]: kinds 1 Vx, 2 Vy, 3 Vz, 4 Vh, 5 Va, 6 Vlos.
  std::array<std::array<std::int16_t, kMaxClasses>, kQuantities> Histogram{};

  float stat(int bin, int statistic, int quantity) const {
    return table[static_cast<std::size_t>(bin - 1)][static_cast<std::size_t>(statistic - 1)]
                [static_cast<std::size_t>(quantity - 1)];
  }
};

// GROUPVEL: the statistics and counts of one bin from the solutions of the bin just solved.
void GROUPVEL(std::int16_t bin, const solver::BinSolutions& solutions, const GraphScales& scales,
              GroupStats& stats);

}  // namespace qorv::stats
