// group_stats (to be built).
#include "stats/group_stats.h"
