// The antenna coordinate system a coordinate code names (a record's group code, or the coordinate
// code of the settings): codes 0..17 in steps of three, and -3..-1.
#pragma once

#include <cstdint>

namespace qorv::util {

enum class CoordinateSystem : std::uint8_t { kNone, kCgm, kCom, kGeo };

inline CoordinateSystem coordinate_system(std::int32_t code) {
  switch (code) {
    case -3:
    case 0:
    case 1:
    case 2:
    case 9:
    case 10:
    case 11:
      return CoordinateSystem::kCgm;
    case -2:
    case 3:
    case 4:
    case 5:
    case 12:
    case 13:
    case 14:
      return CoordinateSystem::kCom;
    case -1:
    case 6:
    case 7:
    case 8:
    case 15:
    case 16:
    case 17:
      return CoordinateSystem::kGeo;
    default:
      return CoordinateSystem::kNone;
  }
}

}  // namespace qorv::util
