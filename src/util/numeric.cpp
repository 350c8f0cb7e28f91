// Rounding, saturating conversions and degree trigonometry.
#include "util/numeric.h"

#include <cmath>
#include <limits>

namespace qorv::util {
namespace {

// Narrows floating values to integers, with out-of-range input held at the limits because casting
// it would be undefined, and computes angles in degrees. Rounding adds its offset and then goes
// through the same truncation.
template <typename T, typename R>
R saturate(T x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<T>(std::numeric_limits<R>::max())) return std::numeric_limits<R>::max();
  if (x <= static_cast<T>(std::numeric_limits<R>::min())) return std::numeric_limits<R>::min();
  return static_cast<R>(x);
}

}  // namespace

// 2.5 becomes 3.00001 and gives 3; -2.5 gives -3, so halves round away from zero.
std::int32_t IROUND(double x) { return trunc_to_int(x >= 0.0 ? x + 0.50001 : x - 0.50001); }

std::int32_t trunc_to_int(double x) { return saturate<double, std::int32_t>(x); }
std::int16_t trunc_to_int16(float x) { return saturate<float, std::int16_t>(x); }

float ATAND2(float y, float x) {
  if (y == 0.0F && x == 0.0F) return 0.0F;
  float a = std::atan2(y, x) * kDegreesPerRadian;
  // atan2 gives negative angles for negative y: y = -1, x = 0 is about -90 and becomes about 270.
  if (a < 0.0F) a += 360.0F;
  return a;
}

float sind(float degrees) {
  // fmod keeps the sign, so -90 stays -90 and is lifted to 270, which gives exactly -1.
  float a = std::fmod(degrees, 360.0F);
  if (a < 0.0F) a += 360.0F;
  if (a == 0.0F || a == 180.0F) return 0.0F;
  if (a == 90.0F) return 1.0F;
  if (a == 270.0F) return -1.0F;
  return std::sin(a * kPi / 180.0F);
}

float cosd(float degrees) {
  float a = std::fmod(degrees, 360.0F);
  if (a < 0.0F) a += 360.0F;
  if (a == 90.0F || a == 270.0F) return 0.0F;
  if (a == 0.0F) return 1.0F;
  if (a == 180.0F) return -1.0F;
  return std::cos(a * kPi / 180.0F);
}

}  // namespace qorv::util
