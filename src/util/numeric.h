// Rounding, saturating conversions and degree trigonometry shared by the whole system.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qorv::util {

// Degrees per radian, single precision, as every angle conversion of the system uses it.
inline constexpr float kDegreesPerRadian = 57.29578F;
// Pi in single precision (3.14159274 as held in a float).
inline constexpr float kPi = 3.14159265F;

// Truncation toward zero into 32 bits, saturating at the range ends (NaN gives 0). The single
// precision one is here, inline: the class counts and the store call it for every value.
inline std::int32_t trunc_to_int(float x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (x <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(x);
}
std::int32_t trunc_to_int(double x);
// The same into 16 bits.
std::int16_t trunc_to_int16(float x);

// IROUND: x >= 0 gives the integer part of x + 0.50001, x < 0 the integer part of x - 0.50001.
// Values beyond the 32-bit range saturate (NaN gives 0).
inline std::int32_t IROUND(float x) {
  return trunc_to_int(x >= 0.0F ? x + 0.50001F : x - 0.50001F);
}
std::int32_t IROUND(double x);

// ATAND2: the angle of (x, y) in degrees, in [0, 360), single precision; 0 when both are 0.
float ATAND2(float y, float x);

// Sine and cosine of an angle in degrees: the angle is reduced modulo 360 and the values at
// 0, 90, 180 and 270 degrees are exact.
float sind(float degrees);
float cosd(float degrees);

}  // namespace qorv::util
