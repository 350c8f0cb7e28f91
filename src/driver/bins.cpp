// bins (to be built).
#include "driver/bins.h"
