// The Doppler filter: a second look at a bin against the line-of-sight velocities its mean drift
// predicts.
#pragma once

#include <cstdint>

namespace qorv::solver {

struct DopFilterCounters {
  std::int16_t DopTested = 0;
  std::int16_t DopPassed = 0;
  std::int16_t DopPercent = 0;
};

// Mean drift of a bin from its group statistics.
struct DriftMeans {
  float vh = 0.0F;  // mean horizontal speed, m/s
  float az = 0.0F;  // mean azimuth, degrees
  float vz = 0.0F;  // mean vertical velocity, m/s
};

}  // namespace qorv::solver
