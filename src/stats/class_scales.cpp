// Velocity class scales (to be built).
#include "stats/class_scales.h"

namespace qorv::stats {

void SCALEDGR(GraphScales&, std::int16_t, std::int16_t&, const options::RunOptions&) {}

}  // namespace qorv::stats
