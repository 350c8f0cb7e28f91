// Group statistics of a bin's solutions: mean, deviation, median, quartiles, most probable value.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "solver/estimation.h"
#include "stats/class_scales.h"

namespace qorv::stats {

inline constexpr int kStatistics = 7;   // 1 mean, 2 sd, 3 median, 4 upper q, 5 lower q, 6 mprob, 7 last
inline constexpr int kStatQuantities = 8;  // 1 Vz, 2 Vh, 3 Va, 4 Vx, 5 Vy, 6 rms 3-D, 7 Vlos, 8 rms los

// Class counts per graph kind: [kind - 1][class - 1], kinds 1 Vx, 2 Vy, 3 Vz, 4 Vh, 5 Va, 6 Vlos.
using HistogramTable = std::array<std::array<std::int16_t, kMaxClasses>, kQuantities>;

struct GroupStats {
  // table[bin - 1][statistic - 1][quantity - 1]
  std::array<std::array<std::array<float, kStatQuantities>, kStatistics>, driver::kMaxBins> table{};
  std::array<std::int32_t, driver::kMaxBins> Count3DByBin{};
  std::array<std::int32_t, driver::kMaxBins> CountLosByBin{};
  // Histogram[kind - 1][class - 1]: per kind, the distribution of the bin solved last.
  HistogramTable Histogram{};

  float stat(int bin, int statistic, int quantity) const {
    return table[static_cast<std::size_t>(bin - 1)][static_cast<std::size_t>(statistic - 1)]
                [static_cast<std::size_t>(quantity - 1)];
  }
};

// The mean drift of a bin (1..25) for the Doppler filter: statistic 1 (mean) of quantities 2 (Vh),
// 3 (Va) and 1 (Vz).
inline solver::DriftMeans mean_drift(const GroupStats& stats, int bin) {
  return {stats.stat(bin, 1, 2), stats.stat(bin, 1, 3), stats.stat(bin, 1, 1)};
}

// GROUPVEL: the statistics and counts of one bin (1..25) from the solutions of the bin just
// solved. The bin's statistics are zeroed first; with no 3-D solution only the counts are
// stored, with no line-of-sight solution quantities 7 and 8 stay 0. The Histogram rows of the
// kinds shown on `scales` are rewritten. A bin outside 1..25 is ignored.
void GROUPVEL(std::int16_t bin, const solver::BinSolutions& solutions, const GraphScales& scales,
              GroupStats& stats);

// MOMENT: mean and standard deviation of x, summed in single precision in index order. The
// deviation divides by n - 1 and is 0 for a variance of at most 1.0E-8 (a single value, or
// all values equal); an empty x gives 0 and 0.
void MOMENT(std::span<const float> x, float& mean, float& sdev);

// MEDIAN4: sorts x ascending in place and gives its median and quartiles, the quartiles
// interpolated between neighbours at (n - 1) / 4 and 3 x ((n - 1) / 4). Empty x: all 0.
void MEDIAN4(std::span<float> x, float& median, float& upper, float& lower);

// SORT: heap sort of x, ascending, in place.
void SORT(std::span<float> x);

// PDF: counts x on the scale of graph kind `kind` (1..6) into its Histogram row and gives the
// value of the most populated class (the highest of equal classes). Values below or above
// the scale count in the first or last class. When the kind is not 1..6 or has no classes,
// nothing is counted and mprob is left unchanged.
void PDF(std::span<const float> x, int kind, const GraphScales& scales, HistogramTable& histogram,
         float& mprob);

}  // namespace qorv::stats
