// class_scales (to be built).
#include "stats/class_scales.h"
