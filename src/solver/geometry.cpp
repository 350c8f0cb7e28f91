// Sky geometry: unit vectors, sight-line projection, weights, line-of-sight acceptance.
#include "solver/geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::solver {
namespace {

std::size_t bin_slot(std::int16_t bin) {
  assert(bin >= 1 && bin <= sources::kMaxBins && "bin number out of range");
  return util::slot(std::clamp(static_cast<int>(bin), 1, sources::kMaxBins));
}

// Sines and cosines of the angles a store holds, tenths of a degree -3600..3600, taken from the
// same routines on the same single-precision angles, so that a look-up gives the very value the
// call would give. The sine and cosine of an angle sit side by side, in one cache line. The table
// is filled once and never changes.
constexpr int kTableTenths = 3600;

struct SineCosine {
  float sine = 0.0F;
  float cosine = 0.0F;
};

struct TenthsTable {
  std::array<SineCosine, 2 * kTableTenths + 1> angle{};
  TenthsTable() {
    for (int k = -kTableTenths; k <= kTableTenths; ++k) {
      const float degrees = static_cast<float>(k) / 10.0F;
      angle[static_cast<std::size_t>(k + kTableTenths)] = {util::sind(degrees),
                                                           util::cosd(degrees)};
    }
  }
};

const TenthsTable& tenths_table() {
  static const TenthsTable table;
  return table;
}

}  // namespace

std::size_t source_slot(int s) {
  assert(s >= 1 && s <= sources::kMaxSources && "store index out of range");
  return util::slot(std::clamp(s, 1, sources::kMaxSources));
}

Vec3 CARTESIAN(float r, float zenith, float azimuth) {
  const float sz = util::sind(zenith);
  return {r * sz * util::cosd(azimuth), r * sz * util::sind(azimuth), r * util::cosd(zenith)};
}

Vec3 source_direction(const sources::SourceStore& store, int s) {
  const std::size_t i = source_slot(s);
  const int zenith10 = store.Zenith10[i];
  const int azimuth10 = store.Azimuth10[i];
  if (std::abs(zenith10) > kTableTenths || std::abs(azimuth10) > kTableTenths) {
    return CARTESIAN(1.0F, static_cast<float>(zenith10) / 10.0F,
                     static_cast<float>(azimuth10) / 10.0F);
  }
  // CARTESIAN(1, zenith, azimuth) with the sines and cosines looked up.
  const TenthsTable& t = tenths_table();
  const SineCosine& z = t.angle[static_cast<std::size_t>(zenith10 + kTableTenths)];
  const SineCosine& a = t.angle[static_cast<std::size_t>(azimuth10 + kTableTenths)];
  const float r = 1.0F;
  const float sz = z.sine;
  return {r * sz * a.cosine, r * sz * a.sine, r * z.cosine};
}

Vec3 sight_unit(const sources::BinTable& bins, std::int16_t current_bin) {
  const std::size_t b = bin_slot(current_bin);
  return CARTESIAN(1.0F, bins.BinZenith[b], bins.BinAzimuth[b]);
}

float SIGHTLINE(const sources::BinTable& bins, std::int16_t current_bin, float x, float y,
                float z) {
  return SIGHTLINE(sight_unit(bins, current_bin), x, y, z);
}

float WEIGHT(sources::SourceStore& store, int s, std::int16_t mode,
             const options::RunOptions& opts) {
  const std::size_t i = source_slot(s);
  const float amplitude = static_cast<float>(store.Amplitude[i]);
  const float speed = std::abs(store.LosVelocity[i]);
  float w = 1.0F;
  switch (mode) {
    case 1:
      w = amplitude;
      break;
    case 2:
      w = amplitude * speed;
      break;
    case 3:
      w = std::pow(10.0F, amplitude / 10.0F);
      break;
    case 4:
      w = std::pow(10.0F, amplitude / 10.0F) * speed;
      break;
    case 5:
      w = speed;
      break;
    default:
      w = 1.0F;
      break;
  }
  if (store.SourceError[i] == 0) store.SourceError[i] = 1;
  if (opts.option(options::kWeightByError) == 1.0F)
    w = w / static_cast<float>(store.SourceError[i]);
  return w;
}

bool INDLOSOK(float v, float rms, const options::RunOptions& opts) {
  const float vmax = std::sqrt(opts.MaxVh * opts.MaxVh + opts.MaxVz * opts.MaxVz);
  const float speed = std::abs(v);
  const float e = speed > 0.001F ? rms / speed : kNoRelativeError;
  return speed <= vmax && e <= opts.Verr;
}

}  // namespace qorv::solver
