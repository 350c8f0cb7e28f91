// Group statistics of a bin's solutions: mean, deviation, median, quartiles, most probable value.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "solver/estimation.h"
#include "stats/class_scales.h"
#include "util/field_list.h"
#include "util/slot.h"

namespace qorv::stats {

inline constexpr int kStatistics =
    7;  // 1 mean, 2 sd, 3 median, 4 upper q, 5 lower q, 6 mprob, 7 last
inline constexpr int kStatQuantities =
    8;  // 1 Vz, 2 Vh, 3 Va, 4 Vx, 5 Vy, 6 rms 3-D, 7 Vlos, 8 rms los

// Statistic numbers of GroupStats.
inline constexpr int kMean = 1;
inline constexpr int kDeviation = 2;  // standard deviation
inline constexpr int kMedian = 3;
inline constexpr int kUpperQuartile = 4;
inline constexpr int kLowerQuartile = 5;
inline constexpr int kMostProbable = 6;  // the class of the largest count
inline constexpr int kLastValue = 7;     // the value of the last accepted solution

// Quantity numbers of GroupStats (not the graph kinds of GraphScales, which order them otherwise).
inline constexpr int kVz = 1;      // vertical velocity (up), m/s
inline constexpr int kVh = 2;      // horizontal speed, m/s
inline constexpr int kVa = 3;      // azimuth of the horizontal velocity, degrees
inline constexpr int kVx = 4;      // North component, m/s
inline constexpr int kVy = 5;      // East component, m/s
inline constexpr int kRms3D = 6;   // rms residual of the 3-D fits, m/s
inline constexpr int kVlos = 7;    // line-of-sight velocity, m/s
inline constexpr int kRmsLos = 8;  // rms residual of the line-of-sight fits, m/s

// Class counts per graph kind: [kind - 1][class - 1], kinds 1 Vx, 2 Vy, 3 Vz, 4 Vh, 5 Va, 6 Vlos.
using HistogramTable = std::array<std::array<std::int16_t, kMaxClasses>, kQuantities>;

struct GroupStats {
  // table[bin - 1][statistic - 1][quantity - 1]
  std::array<std::array<std::array<float, kStatQuantities>, kStatistics>, sources::kMaxBins>
      table{};
  std::array<std::int32_t, sources::kMaxBins> Count3DByBin{};
  std::array<std::int32_t, sources::kMaxBins> CountLosByBin{};
  // Histogram[kind - 1][class - 1]: per kind, the distribution of the bin solved last.
  HistogramTable Histogram{};

  float stat(int bin, int statistic, int quantity) const {
    return table[util::slot(bin)][util::slot(statistic)][util::slot(quantity)];
  }
};

// The fields held per bin ([bin - 1]): a copy of one bin's statistics walks them. Histogram, the
// one other field, holds the bin solved last and is copied by the rows written.
using BinStatFields =
    util::FieldList<&GroupStats::table, &GroupStats::Count3DByBin, &GroupStats::CountLosByBin>;
static_assert(util::field_count<GroupStats>() == BinStatFields::size + 1,
              "every field of GroupStats is in BinStatFields or is the Histogram");

// The mean drift of a bin (1..25) for the Doppler filter: the means of Vh, Va and Vz.
inline solver::DriftMeans mean_drift(const GroupStats& stats, int bin) {
  return {stats.stat(bin, kMean, kVh), stats.stat(bin, kMean, kVa), stats.stat(bin, kMean, kVz)};
}

// Which statistics GROUPVEL takes. kAll: every one. kDrift: what a run that lists only drift
// lines reads (with the velocity table, the screen plots and the Doppler filter): the mean,
// deviation and last value of every quantity and the median of Vz, Vh, Va, Vx and Vy. The other
// cells stay 0 and no Histogram row is counted.
enum class StatsScope { kAll, kDrift };

// Whether GROUPVEL takes statistic `statistic` of quantity `quantity` in `scope`.
constexpr bool takes(StatsScope scope, int statistic, int quantity) {
  if (scope == StatsScope::kAll) return true;
  if (statistic == kMean || statistic == kDeviation || statistic == kLastValue) return true;
  return statistic == kMedian && quantity >= kVz && quantity <= kVy;
}

// GROUPVEL: the statistics and counts of one bin (1..25) from the solutions of the bin just
// solved. The bin's statistics are zeroed first; with no 3-D solution only the counts are
// stored, with no line-of-sight solution the quantities kVlos and kRmsLos stay 0. The Histogram
// rows of the kinds shown on `scales` are rewritten. A bin outside 1..25 is ignored.
void GROUPVEL(std::int16_t bin, const solver::BinSolutions& solutions, const GraphScales& scales,
              GroupStats& stats, StatsScope scope = StatsScope::kAll);

// MOMENT: mean and standard deviation of x, summed in single precision in index order. The
// deviation divides by n - 1 and is 0 for a variance of at most 1.0E-8 (a single value, or
// all values equal); an empty x gives 0 and 0.
void MOMENT(std::span<const float> x, float& mean, float& sdev);

// MEDIAN4: sorts x ascending in place and gives its median and quartiles, the quartiles
// interpolated between neighbours at (n - 1) / 4 and 3 x ((n - 1) / 4). Empty x: all 0.
void MEDIAN4(std::span<float> x, float& median, float& upper, float& lower);

// SORT: heap sort of x, ascending, in place (the same array, faster, where the order of the
// exchanges cannot show).
void SORT(std::span<float> x);

// PDF: counts x on the scale of graph kind `kind` (1..6) into its Histogram row and gives the
// value of the most populated class (the highest of equal classes). Values below or above
// the scale count in the first or last class. When the kind is not 1..6 or has no classes,
// nothing is counted and mprob is left unchanged.
void PDF(std::span<const float> x, int kind, const GraphScales& scales, HistogramTable& histogram,
         float& mprob);

}  // namespace qorv::stats
