// The Doppler filter: a second look at a bin against the line-of-sight velocities its mean drift
// predicts.
#pragma once

#include <cstdint>

#include "options/run_options.h"
#include "sources/source_store.h"
#include "util/field_list.h"

namespace qorv::solver {

struct DopFilterCounters {
  std::int16_t DopTested = 0;
  std::int16_t DopPassed = 0;
  std::int16_t DopPercent = 0;
};

// Every counter: a copy of the counters walks them.
using DopFilterFields =
    util::FieldList<&DopFilterCounters::DopTested, &DopFilterCounters::DopPassed,
                    &DopFilterCounters::DopPercent>;
static_assert(util::field_count<DopFilterCounters>() == DopFilterFields::size,
              "every field of DopFilterCounters is in DopFilterFields");

// Mean drift of a bin from its group statistics.
struct DriftMeans {
  float vh = 0.0F;  // mean horizontal speed, m/s
  float az = 0.0F;  // mean azimuth, degrees
  float vz = 0.0F;  // mean vertical velocity, m/s
};

// DFILTER: one filter pass over the usable sources (after CHOOSE, the sources of the bin) against
// the bin's mean drift. Option 161 (`DopplerFilter`): 1 keeps the sources whose line-of-sight
// velocity lies in [vpred - band, vpred + band], 2 keeps the ones outside it, any other positive
// mode only counts; option 162 (`DopplerBand`) is the half-width, m/s. A bin whose mean
// horizontal speed and mean azimuth are both exactly 0 has no group velocity: the pass does
// nothing and the counters keep their values.
void DFILTER(const DriftMeans& means, const options::RunOptions& opts, sources::SourceStore& store,
             DopFilterCounters& counters);

// DFILVR: the line-of-sight velocity vpred (m/s, positive away from the sounder) that a drift of
// horizontal speed vh (m/s), horizontal azimuth az (degrees) and vertical velocity vz (m/s)
// gives a source in direction (zenith, azimuth) (degrees). Its magnitude is
// |vh sin(zenith) cos(azimuth - az) + vz cos(zenith)| (components below a small floor count as
// 0); a scan over whole elevation degrees decides the sign. vh <= 0 leaves vpred unchanged.
void DFILVR(float vh, float az, float vz, float zenith, float azimuth, float& vpred);

}  // namespace qorv::solver
