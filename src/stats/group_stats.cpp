// Group statistics (to be built).
#include "stats/group_stats.h"

namespace qorv::stats {

void GROUPVEL(std::int16_t, const solver::BinSolutions&, const GraphScales&, GroupStats&) {}

}  // namespace qorv::stats
