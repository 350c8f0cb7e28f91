// Group statistics: moments, median and quartiles, heap sort and class distributions.
#include "stats/group_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "util/heap_sort.h"
#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::stats {
namespace {

// A variance at or below this (m/s squared) counts as none: the deviation is 0.
constexpr float kMinVariance = 1.0E-8F;

// The statistics of one bin: [statistic - 1][quantity - 1].
using BinCells = std::array<std::array<float, kStatQuantities>, kStatistics>;

// Statistics 1..7 of quantity q of a bin from its values in solution order. Kind 0: the
// quantity has no distribution and its most probable value stays as it is.
void condense(std::span<float> values, int kind, const GraphScales& scales,
              HistogramTable& histogram, BinCells& cells, int q) {
  auto stat = [&cells, q](int s) -> float& { return cells[util::slot(s)][util::slot(q)]; };
  // The last value is taken before the sort reorders the vector.
  stat(kLastValue) = values.back();
  MOMENT(values, stat(kMean), stat(kDeviation));
  MEDIAN4(values, stat(kMedian), stat(kUpperQuartile), stat(kLowerQuartile));
  if (kind != 0) PDF(values, kind, scales, histogram, stat(kMostProbable));
}

// Sorts x (at most kRadixCapacity values) ascending by the bits of each value: four passes of 8
// bits over keys that order like the values (-0 before +0). No comparisons, so no mispredicted
// branches: the quick way for the few hundred solutions of a bin. The keys and their byte
// histograms are formed in one sweep, which also looks for a NaN and for zeros of both signs:
// with either, x is left as it is and the result is false (the heap sort must decide then).
constexpr std::size_t kRadixCapacity = 2048;
// Every group of a bin fits: the heap sort only runs for a NaN or zeros of both signs.
static_assert(kRadixCapacity >= static_cast<std::size_t>(solver::kMaxSolutions),
              "the radix sort must take the largest group of solutions");

bool radix_sort(std::span<float> x) {
  const std::size_t n = x.size();
  if (n < 2) return true;
  std::array<std::uint32_t, kRadixCapacity>
      first;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::array<std::uint32_t, kRadixCapacity>
      second;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::array<std::array<std::uint32_t, 256>, 4> count{};
  bool nan = false;
  bool plus_zero = false;
  bool minus_zero = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(x[i]);
    nan |= (bits & 0x7FFFFFFFU) > 0x7F800000U;
    plus_zero |= bits == 0U;
    minus_zero |= bits == 0x80000000U;
    const std::uint32_t key = (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
    first[i] = key;
    ++count[0][key & 0xFFU];
    ++count[1][(key >> 8) & 0xFFU];
    ++count[2][(key >> 16) & 0xFFU];
    ++count[3][key >> 24];
  }
  if (nan || (plus_zero && minus_zero)) return false;
  // A pass whose byte is the same in every key is skipped.
  std::uint32_t* from = first.data();
  std::uint32_t* to = second.data();
  for (int pass = 0; pass < 4; ++pass) {
    const int shift = 8 * pass;
    std::array<std::uint32_t, 256>& place = count[static_cast<std::size_t>(pass)];
    if (place[(from[0] >> shift) & 0xFFU] == n) continue;
    std::uint32_t total = 0;
    for (std::uint32_t& p : place) total += std::exchange(p, total);
    for (std::size_t i = 0; i < n; ++i) to[place[(from[i] >> shift) & 0xFFU]++] = from[i];
    std::swap(from, to);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t key = from[i];
    x[i] = std::bit_cast<float>((key & 0x80000000U) != 0 ? key & 0x7FFFFFFFU : ~key);
  }
  return true;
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
  // 1-based access, as the quartile positions are counted.
  auto at = [&x](std::size_t i) { return x[util::slot(i)]; };
  const std::size_t h = n / 2;
  median = n % 2 == 0 ? (at(h) + at(h + 1)) * 0.5F : at(h + 1);

  // Interpolates between x(j) and x(j + 1) at position t + 1, j kept within 1..n-1.
  auto quartile = [&](float t) {
    const float whole = std::trunc(t);
    const std::size_t j = std::clamp(static_cast<std::size_t>(whole) + 1, std::size_t{1}, n - 1);
    const float f = t - whole;
    return (1.0F - f) * at(j) + f * at(j + 1);
  };
  const float quarter = static_cast<float>(n - 1) / 4.0F;
  lower = quartile(quarter);
  upper = quartile(3.0F * quarter);
}

void SORT(std::span<float> x) {
  const std::size_t n = x.size();
  if (n < 2) return;
  // Without NaNs, and without a +0 beside a -0, values that compare equal are the same bits, so
  // any ascending sort leaves exactly the array the heap sort leaves, and the radix sort is
  // the faster one. A NaN, or zeros of both signs, make the result depend on the order of the
  // exchanges: then, as for an array longer than the radix sort takes, the heap sort runs as it
  // always has.
  if (n <= kRadixCapacity && radix_sort(x)) return;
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
              GroupStats& stats) {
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
  auto gather = [&](int q, int kind, auto value) {
    for (std::size_t i = 0; i < w3d.size(); ++i) w3d[i] = value(i);
    condense(w3d, kind, scales, stats.Histogram, cells, q);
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
  condense(wlos, 6, scales, stats.Histogram, cells, kVlos);
  for (std::size_t i = 0; i < nlos; ++i) wlos[i] = s.LosRms[i];
  condense(wlos, 0, scales, stats.Histogram, cells, kRmsLos);
}

}  // namespace qorv::stats
