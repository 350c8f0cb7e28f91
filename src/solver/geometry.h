// Sky geometry of the solver: arrival-direction unit vectors, projection on a bin's reference
// direction, source weights and the acceptance rule of a line-of-sight velocity.
//
// Frame: x North, y East, z Up; zenith in degrees from the vertical, azimuth in degrees clockwise
// from North. Every quantity is single precision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "options/run_options.h"
#include "sources/bins.h"
#include "sources/source_store.h"

namespace qorv::solver {

// A relative error that rejects a fit unless the limit is at least this large: the error given to
// a fit without speed.
inline constexpr float kNoRelativeError = 100000.0F;

// (x, y, z) in the North-East-Up frame.
using Vec3 = std::array<float, 3>;

// The array slot of store index s (1..2000); an index outside the store is a programming error
// (asserted) and is held to the nearest end.
std::size_t source_slot(int s);

// CARTESIAN: x = r sin(zenith) cos(azimuth), y = r sin(zenith) sin(azimuth), z = r cos(zenith),
// angles in degrees (exact at multiples of 90 degrees).
Vec3 CARTESIAN(float r, float zenith, float azimuth);

// The unit vector of a stored source's arrival direction (store index s = 1..2000): the stored
// tenths of a degree divided by 10.
Vec3 source_direction(const sources::SourceStore& store, int s);

// SIGHTLINE: the component of (x, y, z) along the unit vector of the reference direction
// (BinZenith, BinAzimuth) of bin `current_bin` (1..25). For a unit vector it is the cosine of the
// angle to the bin's reference direction.
float SIGHTLINE(const sources::BinTable& bins, std::int16_t current_bin, float x, float y, float z);

// The unit vector of the reference direction of bin `current_bin`: what SIGHTLINE projects on,
// for callers that project many vectors on the same bin's direction.
Vec3 sight_unit(const sources::BinTable& bins, std::int16_t current_bin);
// SIGHTLINE on a unit vector from sight_unit: the same value, bit for bit.
inline float SIGHTLINE(const Vec3& u, float x, float y, float z) {
  return x * u[0] + y * u[1] + z * u[2];
}

// WEIGHT: the weight of stored source s (1..2000) in the fits, by mode (normally `Weight`):
// 1 amplitude (dB), 2 amplitude x |v|, 3 10^(amplitude / 10), 4 10^(amplitude / 10) x |v|,
// 5 |v|, anything else 1. A stored error of 0 is replaced by 1 in the store; when option 137
// (`WeightByError`) is exactly 1 the weight is divided by the source's error. A negative
// amplitude gives a negative weight in modes 1 and 2; it is used as it is.
float WEIGHT(sources::SourceStore& store, int s, std::int16_t mode,
             const options::RunOptions& opts);

// INDLOSOK: a line-of-sight velocity v (m/s) with weighted rms residual rms is accepted when
// |v| <= sqrt(MaxVh^2 + MaxVz^2) and rms / |v| <= Verr; |v| <= 0.001 counts as relative error
// 100000.
bool INDLOSOK(float v, float rms, const options::RunOptions& opts);

}  // namespace qorv::solver
