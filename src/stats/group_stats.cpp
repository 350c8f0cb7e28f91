// Group statistics: moments, median and quartiles (by selection), the sort and class distributions.
#include "stats/group_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "util/heap_sort.h"
#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::stats {
namespace {

// A variance at or below this (m/s squared) counts as none: the deviation is 0.
constexpr float kMinVariance = 1.0E-8F;

// The statistics of one bin: [statistic - 1][quantity - 1].
using BinCells = std::array<std::array<float, kStatQuantities>, kStatistics>;

// The selection below takes at most this many values (every group of a bin fits: the heap sort
// only runs for a NaN or for zeros of both signs).
constexpr std::size_t kSelectCapacity = 2048;
static_assert(kSelectCapacity >= static_cast<std::size_t>(solver::kMaxSolutions),
              "the selection must take the largest group of solutions");

// Without NaNs, and without a +0 beside a -0, values that compare equal are the same bits, so
// any ascending order leaves at each position exactly the value the heap sort leaves there, and
// the values a few positions need are found by selection, without sorting the rest. A NaN, or
// zeros of both signs, make the result depend on the order of the exchanges: then, as for a group
// longer than the selection takes, the heap sort runs as it always has.
bool selectable(std::span<const float> x) {
  if (x.size() > kSelectCapacity) return false;
  bool nan = false;
  bool plus_zero = false;
  bool minus_zero = false;
  for (const float v : x) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    nan |= (bits & 0x7FFFFFFFU) > 0x7F800000U;
    plus_zero |= bits == 0U;
    minus_zero |= bits == 0x80000000U;
  }
  return !nan && !(plus_zero && minus_zero);
}

// A range this short is sorted outright.
constexpr std::size_t kShortRange = 16;

void insertion_sort(std::span<float> x) {
  for (std::size_t i = 1; i < x.size(); ++i) {
    const float v = x[i];
    std::size_t j = i;
    for (; j > 0 && v < x[j - 1]; --j) x[j] = x[j - 1];
    x[j] = v;
  }
}

// Puts at each 0-based position of `ranks` (ascending, distinct, all in lo..hi-1) the value an
// ascending sort of x puts there; x is selectable and its positions lo..hi-1 hold the values a
// sort puts there, in some order.
// Quickselect over every wanted position at once: the values below a pivot (the median of three)
// are gathered into `scratch` from its front, the others from its back, without a branch on the
// comparison; a range that holds no wanted position is left alone. After `depth` levels a range
// is sorted instead.
void select_ranks(std::span<float> x, std::size_t lo, std::size_t hi,
                  std::span<const std::size_t> ranks, std::span<float> scratch, int depth) {
  while (!ranks.empty()) {
    const std::span<float> part = x.subspan(lo, hi - lo);
    const std::size_t n = part.size();
    if (n <= kShortRange) {
      insertion_sort(part);
      return;
    }
    if (depth-- == 0) {
      std::sort(part.begin(), part.end());
      return;
    }
    const float a = part[0];
    const float b = part[n / 2];
    const float c = part[n - 1];
    const float pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
    // Below the pivot to the front. When none is below (the pivot is the least value), the
    // values equal to it go to the front instead: they are settled, all of them the pivot.
    const bool none_below =
        std::none_of(part.begin(), part.end(), [pivot](float v) { return v < pivot; });
    std::size_t front = 0;
    std::size_t back = n - 1;
    for (const float v : part) {
      const bool ahead = none_below ? v <= pivot : v < pivot;
      const std::size_t step = ahead ? 1U : 0U;
      scratch[front] = v;
      scratch[back] = v;
      front += step;
      back -= 1U - step;
    }
    std::copy_n(scratch.begin(), n, part.begin());
    const std::size_t split = lo + front;
    const auto left = static_cast<std::size_t>(std::lower_bound(ranks.begin(), ranks.end(), split) -
                                               ranks.begin());
    if (!none_below && left > 0) select_ranks(x, lo, split, ranks.first(left), scratch, depth);
    ranks = ranks.subspan(left);
    lo = split;
  }
}

// Positions of the median and the quartiles in a group of n >= 2 values, 1-based as they are
// counted: the median is x(h) and x(h + 1) for an even n, x(h + 1) for an odd one; a quartile
// lies between x(j) and x(j + 1) at the fraction f, j kept within 1..n-1.
struct QuartilePlace {
  std::size_t j;
  float f;
};

QuartilePlace quartile_place(float t, std::size_t n) {
  const float whole = std::trunc(t);
  return {std::clamp(static_cast<std::size_t>(whole) + 1, std::size_t{1}, n - 1), t - whole};
}

float quarter_of(std::size_t n) { return static_cast<float>(n - 1) / 4.0F; }

// The median of n >= 2 values as the ascending order `at(i)` (1-based) gives them.
template <typename At>
float median_at(std::size_t n, At at) {
  const std::size_t h = n / 2;
  return n % 2 == 0 ? (at(h) + at(h + 1)) * 0.5F : at(h + 1);
}

// The median and quartiles of n >= 2 values as the ascending order `at(i)` gives them.
template <typename At>
void median_and_quartiles(std::size_t n, At at, float& median, float& upper, float& lower) {
  median = median_at(n, at);
  auto quartile = [&](float t) {
    const QuartilePlace p = quartile_place(t, n);
    return (1.0F - p.f) * at(p.j) + p.f * at(p.j + 1);
  };
  const float quarter = quarter_of(n);
  lower = quartile(quarter);
  upper = quartile(3.0F * quarter);
}

// Brings the values of the 1-based positions `wanted` (any order, repeats allowed) where an
// ascending sort of x puts them; the other values are left in some order.
void order_positions(std::span<float> x, std::span<std::size_t> wanted) {
  if (!selectable(x)) {
    SORT(x);
    return;
  }
  for (std::size_t& w : wanted) w -= 1;
  std::sort(wanted.begin(), wanted.end());
  const auto distinct =
      static_cast<std::size_t>(std::unique(wanted.begin(), wanted.end()) - wanted.begin());
  std::array<float, kSelectCapacity> scratch;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  constexpr int kDepth = 48;
  select_ranks(x, 0, x.size(), wanted.first(distinct), scratch, kDepth);
}

// MEDIAN4's results without the sort: x is left in some order.
void quartiles_of(std::span<float> x, float& median, float& upper, float& lower) {
  const std::size_t n = x.size();
  if (n < 2) {
    MEDIAN4(x, median, upper, lower);
    return;
  }
  const std::size_t h = n / 2;
  const QuartilePlace low = quartile_place(quarter_of(n), n);
  const QuartilePlace high = quartile_place(3.0F * quarter_of(n), n);
  std::array<std::size_t, 6> wanted{h, h + 1, low.j, low.j + 1, high.j, high.j + 1};
  order_positions(x, wanted);
  median_and_quartiles(
      n, [&x](std::size_t i) { return x[util::slot(i)]; }, median, upper, lower);
}

// MEDIAN4's median without the sort: x is left in some order.
float median_of(std::span<float> x) {
  float median = 0.0F;
  const std::size_t n = x.size();
  if (n < 2) {
    float upper = 0.0F;
    float lower = 0.0F;
    MEDIAN4(x, median, upper, lower);
    return median;
  }
  const std::size_t h = n / 2;
  std::array<std::size_t, 2> wanted{n % 2 == 0 ? h : h + 1, h + 1};
  order_positions(x, wanted);
  return median_at(n, [&x](std::size_t i) { return x[util::slot(i)]; });
}

// Statistics 1..7 of quantity q of a bin from its values in solution order. Kind 0: the
// quantity has no distribution and its most probable value stays as it is. With `median_only`,
// the quartiles and the distribution are left out (they stay 0, and no Histogram row is counted),
// with `no_median` the median too: the mean, deviation and last value are always taken.
void condense(std::span<float> values, int kind, const GraphScales& scales,
              HistogramTable& histogram, BinCells& cells, int q, bool median_only, bool no_median) {
  auto stat = [&cells, q](int s) -> float& { return cells[util::slot(s)][util::slot(q)]; };
  stat(kLastValue) = values.back();
  MOMENT(values, stat(kMean), stat(kDeviation));
  if (no_median) return;
  if (median_only) {
    stat(kMedian) = median_of(values);
    return;
  }
  quartiles_of(values, stat(kMedian), stat(kUpperQuartile), stat(kLowerQuartile));
  if (kind != 0) PDF(values, kind, scales, histogram, stat(kMostProbable));
}

}  // namespace

void MOMENT(std::span<const float> x, float& mean, float& sdev) {
  const std::size_t n = x.size();
  if (n == 0) {
    mean = 0.0F;
    sdev = 0.0F;
    return;
  }
  if (n == 1) {
    mean = x[0];
    sdev = 0.0F;
    return;
  }
  float sum = 0.0F;
  for (float v : x) sum += v;
  mean = sum / static_cast<float>(n);
  float squares = 0.0F;
  for (float v : x) {
    const float d = v - mean;
    squares += d * d;
  }
  const float var = squares / static_cast<float>(n - 1);
  sdev = var > kMinVariance ? std::sqrt(var) : 0.0F;
}

void MEDIAN4(std::span<float> x, float& median, float& upper, float& lower) {
  SORT(x);
  const std::size_t n = x.size();
  if (n == 0) {
    median = 0.0F;
    upper = 0.0F;
    lower = 0.0F;
    return;
  }
  if (n == 1) {
    median = x[0];
    upper = x[0];
    lower = x[0];
    return;
  }
  median_and_quartiles(
      n, [&x](std::size_t i) { return x[util::slot(i)]; }, median, upper, lower);
}

void SORT(std::span<float> x) {
  if (x.size() < 2) return;
  // Without a NaN or zeros of both signs, any ascending sort leaves what the heap sort leaves.
  if (selectable(x)) {
    std::sort(x.begin(), x.end());
    return;
  }
  util::heap_sort(x);
}

void PDF(std::span<const float> x, int kind, const GraphScales& scales, HistogramTable& histogram,
         float& mprob) {
  if (kind < 1 || kind > kQuantities) return;
  const auto k = util::slot(kind);
  // The scale holds at most 180 classes; a larger count is held to the row's length.
  const std::int32_t classes = std::min(scales.GraphClasses[k], kMaxClasses);
  if (classes <= 0) return;
  const float min = static_cast<float>(scales.GraphMin[k]);
  const float step = scales.GraphStep[k];
  auto& counts = histogram[k];

  std::fill_n(counts.begin(), classes, std::int16_t{0});
  for (float v : x) {
    const std::int32_t c = std::clamp(util::IROUND((v - min) / step), 1, classes);
    auto& count = counts[util::slot(c)];
    count = static_cast<std::int16_t>(count + 1);
  }

  // Scanning upwards with >= lets the highest of equal classes win.
  std::int32_t best = 1;
  std::int16_t best_count = 0;
  for (std::int32_t c = 1; c <= classes; ++c) {
    const std::int16_t count = counts[util::slot(c)];
    if (count >= best_count) {
      best = c;
      best_count = count;
    }
  }
  mprob = static_cast<float>(best) * step + min;
}

void GROUPVEL(std::int16_t bin, const solver::BinSolutions& solutions, const GraphScales& scales,
              GroupStats& stats, StatsScope scope) {
  if (bin < 1 || bin > sources::kMaxBins) return;
  const auto b = util::slot(bin);
  auto& cells = stats.table[b];
  for (auto& row : cells) row.fill(0.0F);
  stats.Count3DByBin[b] = solutions.Count3D;
  stats.CountLosByBin[b] = solutions.CountLos;

  // The solvers keep at most kMaxSolutions of each kind; counts are held to that.
  const auto n3d = static_cast<std::size_t>(
      std::clamp<std::int32_t>(solutions.Count3D, 0, solver::kMaxSolutions));
  const auto nlos = static_cast<std::size_t>(
      std::clamp<std::int32_t>(solutions.CountLos, 0, solver::kMaxSolutions));
  if (n3d == 0) return;

  std::array<float, solver::kMaxSolutions> work{};
  const std::span<float> w3d(work.data(), n3d);
  auto take = [&](std::span<float> values, int q, int kind) {
    condense(values, kind, scales, stats.Histogram, cells, q, !takes(scope, kUpperQuartile, q),
             !takes(scope, kMedian, q));
  };
  auto gather = [&](int q, int kind, auto value) {
    for (std::size_t i = 0; i < w3d.size(); ++i) w3d[i] = value(i);
    take(w3d, q, kind);
  };
  // Quantity, then the graph kind its distribution is counted on (0: none).
  const auto& s = solutions;
  gather(kVz, 3, [&s](std::size_t i) { return s.Vz[i]; });
  gather(kVh, 4, [&s](std::size_t i) { return std::sqrt(s.Vx[i] * s.Vx[i] + s.Vy[i] * s.Vy[i]); });
  gather(kVa, 5, [&s](std::size_t i) { return util::ATAND2(s.Vy[i], s.Vx[i]); });
  gather(kVx, 1, [&s](std::size_t i) { return s.Vx[i]; });
  gather(kVy, 2, [&s](std::size_t i) { return s.Vy[i]; });
  gather(kRms3D, 0, [&s](std::size_t i) { return s.FitRms[i]; });

  if (nlos == 0) return;
  const std::span<float> wlos(work.data(), nlos);
  for (std::size_t i = 0; i < nlos; ++i) wlos[i] = s.LosVel[i];
  take(wlos, kVlos, 6);
  for (std::size_t i = 0; i < nlos; ++i) wlos[i] = s.LosRms[i];
  take(wlos, kRmsLos, 0);
}

}  // namespace qorv::stats
