// stats_dump (to be built).
#include "report/stats_dump.h"
