// sky_map (to be built).
#include "input/sky_map.h"
